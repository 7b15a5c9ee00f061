// Which register writes a set of changed fields becomes: runs in address order, the bits each
// owns, and whether it must read first because other fields share its bytes.
#include "protocol/FieldWritePlan.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using FieldWritePlan::stJOIN;
using FieldWritePlan::stPART;
using FieldWritePlan::stWRITE;

constexpr stJOIN s_touching{};
constexpr stJOIN s_inBlock{.bInOneBlock = true};
constexpr stJOIN s_acrossGaps{.bAcrossGaps = true};

struct stWANT
{
    uint32_t dwAddress;
    std::vector<uint8_t> vOwned;
    bool bMerged;
};

std::string Describe(const std::vector<stWRITE>& vWrites)
{
    std::string str;
    char sz[16];
    for (const stWRITE& write : vWrites)
    {
        std::snprintf(sz, sizeof(sz), "[%.4X", write.dwAddress);
        str += sz;
        for (uint8_t by : write.vOwned)
        {
            std::snprintf(sz, sizeof(sz), " %.2X", by);
            str += sz;
        }
        str += write.bMerged ? " merged]" : " whole]";
    }
    return str;
}

std::string Describe(const std::vector<stWANT>& vWants)
{
    std::vector<stWRITE> vWrites;
    for (const stWANT& want : vWants)
        vWrites.push_back({want.dwAddress, want.vOwned, want.bMerged});
    return Describe(vWrites);
}

TEST(FieldWritePlan, ChangedFieldsBecomeRunsInAddressOrder)
{
    const struct
    {
        std::vector<const char*> vFields;
        stJOIN join;
        std::vector<stWANT> vWant;
    } aCases[] = {
        // Part of a register: the other bits of 0x0001 belong to the power-on and lamp fields.
        {{"startup.pad_beep"}, s_touching, {{0x0001, {0x01}, true}}},
        // Every named bit of the register: written whole, whatever order the fields came in.
        {{"startup.front_lamp", "startup.pad_beep", "startup.power_on"},
         s_touching,
         {{0x0001, {0x0F}, false}}},
        {{"hdmi.fan.lowest", "hdmi.fan.speed"}, s_touching, {{0x046F, {0xFF}, false}}},
        {{"network.ip"}, s_touching, {{0x0027, {0xFF, 0xFF, 0xFF, 0xFF}, false}}},
        // Neighbouring whole bytes join into one frame.
        {{"hdmi.pip.x", "hdmi.pip.size"}, s_touching, {{0x0460, {0xFF, 0xFF}, false}}},
        // A gap splits the run unless the caller asks for one frame; the gap's register (the
        // sensor's fields) is then owned by no one and read first.
        {{"startup.amp_delay", "startup.pad_beep"},
         s_touching,
         {{0x0001, {0x01}, true}, {0x0003, {0x1F}, false}}},
        {{"startup.amp_delay", "startup.pad_beep"},
         s_acrossGaps,
         {{0x0001, {0x01, 0x00, 0x1F}, true}}},
        // Fields of different blocks stay apart when runs keep to one block.
        {{"network.ip", "startup.pad_beep"},
         s_inBlock,
         {{0x0001, {0x01}, true}, {0x0027, {0xFF, 0xFF, 0xFF, 0xFF}, false}}},
        {{}, s_acrossGaps, {}},
    };
    for (const auto& c : aCases)
    {
        std::vector<const stFIELD*> vFields;
        for (const char* pszName : c.vFields)
        {
            vFields.push_back(FieldCatalog::Find(pszName));
            ASSERT_NE(vFields.back(), nullptr) << pszName;
        }
        EXPECT_EQ(Describe(FieldWritePlan::PlanFields(vFields, c.join)), Describe(c.vWant))
            << (c.vFields.empty() ? "(none)" : c.vFields[0]);
    }
}

// Parts as a page hands them over: a binding may own a whole span around its field, and two
// bindings may own bits of the same register.
TEST(FieldWritePlan, PartsJoinWhereTheyOverlapOrTouch)
{
    const struct
    {
        const char* pszCase;
        std::vector<stPART> vParts;
        stJOIN join;
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> vWant;
    } aCases[] = {
        {"bits of one register",
         {{0x0001, {0x06}}, {0x0001, {0x01}}},
         s_touching,
         {{0x0001, {0x07}}}},
        {"a span around a field",
         {{0x0461, {0x0F}}, {0x0460, {0xFF, 0xFF, 0xFF}}},
         s_touching,
         {{0x0460, {0xFF, 0xFF, 0xFF}}}},
        {"an empty part", {{0x0005, {}}, {0x0001, {0x01}}}, s_touching, {{0x0001, {0x01}}}},
        // Block 0x0000 ends at 0x0012: a touching part beyond it starts a run of its own when
        // runs keep to one block, and joins otherwise.
        {"the end of a block",
         {{0x0010, {0xFF, 0xFF}}, {0x0012, {0xFF}}},
         s_inBlock,
         {{0x0010, {0xFF, 0xFF}}, {0x0012, {0xFF}}}},
        {"past the end of a block",
         {{0x0010, {0xFF, 0xFF}}, {0x0012, {0xFF}}},
         s_touching,
         {{0x0010, {0xFF, 0xFF, 0xFF}}}},
        // A run may span at most so many registers; the part that would pass it starts anew.
        {"a span limit",
         {{0x0200, {0xFF}}, {0x0203, {0xFF}}, {0x0204, {0xFF}}},
         {.bAcrossGaps = true, .nMaxSpan = 4},
         {{0x0200, {0xFF, 0x00, 0x00, 0xFF}}, {0x0204, {0xFF}}}},
        {"inside a block",
         {{0x0010, {0xFF}}, {0x0011, {0xFF}}},
         s_inBlock,
         {{0x0010, {0xFF, 0xFF}}}},
    };
    for (const auto& c : aCases)
    {
        const std::vector<stWRITE> vWrites = FieldWritePlan::Plan(c.vParts, c.join);
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> vGot;
        for (const stWRITE& write : vWrites)
            vGot.emplace_back(write.dwAddress, write.vOwned);
        EXPECT_EQ(vGot, c.vWant) << c.pszCase;
    }
}
} // namespace
