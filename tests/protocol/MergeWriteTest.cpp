// Writes of some fields of a register that holds others too: the register is read first and the
// write carries the controller's bits with the program's in place.
#include "protocol/KordexFunc.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/protocol/FakeLink.h"

namespace
{
// 0x0001 holds the wall pad beep (bit 0), the power-on behaviour (bits 1-2) and the front
// lamp (bit 3).
constexpr uint32_t s_dwStartup = 0x0001;

class CMergeWriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_link.m_info.stIdent.byAddress = KordexFrame::s_byAddress;
        m_link.m_info.stIdent.bReadDone = 1;
        m_func.SetNotify(&m_notify);
        m_func.AttachNetwork(&m_link);
    }

    static const stFIELD& Field(const char* pszName)
    {
        const stFIELD* pField = FieldCatalog::Find(pszName);
        EXPECT_NE(pField, nullptr) << pszName;
        return *pField;
    }
    uint8_t& Reg(uint32_t dwAddress) { return *RegisterPtr(&m_link.m_info.stConfig, dwAddress); }
    // The controller answers a read with these bytes.
    void Answer(uint32_t dwAddress, const std::vector<uint8_t>& vBytes)
    {
        const auto vFrame = FakeAnswer::ReadBlock(dwAddress, vBytes);
        ASSERT_EQ(m_func.RxD(m_link, vFrame.data(), vFrame.size()), int(vFrame.size()));
    }
    // What reached the link since the last call: command, address and data of each frame
    // ("0A 0001 +1" for a read of one register, "0B 0001 09" for a write, "56" for others).
    std::vector<std::string> Sent()
    {
        std::vector<std::string> v;
        for (const CFakeLink::stSent& sent : m_link.TakeSent())
        {
            const std::vector<uint8_t>& f = sent.vFrame;
            char sz[16];
            std::snprintf(sz, sizeof(sz), "%.2X", f[2]);
            std::string str = sz;
            if (f[2] == 0x0A || f[2] == 0x0B)
            {
                std::snprintf(sz, sizeof(sz), " %.4X", f[3] | f[4] << 8);
                str += sz;
                const int nCount = f[7] | f[8] << 8;
                if (f[2] == 0x0A)
                    str += " +" + std::to_string(nCount);
                for (int i = 0; i < nCount && f[2] == 0x0B; ++i)
                {
                    std::snprintf(sz, sizeof(sz), " %.2X", f[size_t(9 + i)]);
                    str += sz;
                }
            }
            v.push_back(str);
        }
        return v;
    }
    using Strings = std::vector<std::string>;

    CFakeLink m_link;
    CFakeNotify m_notify;
    CKordexFunc m_func;
};

// Only a write that leaves named bits of its bytes to others reads first.
TEST_F(CMergeWriteTest, OnlyWritesOfPartOfARegisterReadFirst)
{
    const struct
    {
        std::vector<const char*> vFields;
        bool bReadFirst;
    } aCases[] = {
        {{"startup.pad_beep"}, true},
        {{"startup.front_lamp"}, true},
        {{"startup.pad_beep", "startup.power_on", "startup.front_lamp"}, false},
        {{"hdmi.fan.speed"}, true},
        {{"hdmi.fan.speed", "hdmi.fan.lowest"}, false},
        {{"hdmi.pip.size"}, false}, // a whole byte of its own
        {{"network.ip"}, false},    // four bytes of one address
    };
    for (const auto& c : aCases)
    {
        std::vector<const stFIELD*> vFields;
        for (const char* pszName : c.vFields)
            vFields.push_back(&Field(pszName));
        EXPECT_EQ(m_func.WriteFields(vFields), 1) << c.vFields[0];
        const Strings vSent = Sent();
        ASSERT_EQ(vSent.size(), 1u) << c.vFields[0];
        EXPECT_EQ(vSent[0].substr(0, 2), c.bReadFirst ? "0A" : "0B") << c.vFields[0];
        EXPECT_EQ(m_func.IsMerging(), c.bReadFirst);
        m_func.Connect(true); // a new session forgets the waiting write
        m_link.TakeSent();
    }
}

// The bit another program set since the read-all survives, the record shows it, and the
// program is told which registers to show anew.
TEST_F(CMergeWriteTest, AnotherProgramsBitIsKeptAndShown)
{
    Reg(s_dwStartup) = 0x00; // stale: the front lamp bit was set by another program since
    EXPECT_EQ(m_func.WriteField(Field("startup.pad_beep"), 1), 1);
    EXPECT_EQ(Sent(), (Strings{"0A 0001 +1"}));
    EXPECT_EQ(Reg(s_dwStartup), 0x01) << "the page's choice shows at once";

    Answer(s_dwStartup, {0x08});
    EXPECT_EQ(Sent(), (Strings{"0B 0001 09"}));
    EXPECT_EQ(Reg(s_dwStartup), 0x09);
    EXPECT_FALSE(m_func.IsMerging());
    EXPECT_EQ(m_notify.m_vRx, (std::vector<std::pair<int, int32_t>>{
                                  {KMSG_MERGED_READ, int32_t(s_dwStartup | 1 << 16)}}));
}

// Frames queued while the read is out wait behind the write, in order; a second change of the
// same register joins the waiting write; a whole write of it in between keeps its place.
TEST_F(CMergeWriteTest, LaterFramesKeepTheirOrderBehindTheWrite)
{
    m_func.WriteField(Field("startup.pad_beep"), 1);
    m_func.SelectMode(2, EModeCode::Live);
    m_func.WriteField(Field("startup.power_on"), 2); // joins: still one read, one write
    m_func.WriteField(Field("hdmi.fan.speed"), 5);   // another register: its own read later
    EXPECT_EQ(Sent(), (Strings{"0A 0001 +1"}));

    Answer(s_dwStartup, {0x08});
    EXPECT_EQ(Sent(), (Strings{"0B 0001 0D", "56", "0A 046F +1"}));
    Answer(0x046F, {0x70});
    EXPECT_EQ(Sent(), (Strings{"0B 046F 75"}));
    EXPECT_FALSE(m_func.IsMerging());

    // A whole write of the register between two changes of one field: three writes in the
    // order they were made, the last one read anew.
    const stFIELD* apAll[] = {&Field("startup.pad_beep"), &Field("startup.power_on"),
                              &Field("startup.front_lamp")};
    m_func.WriteField(Field("startup.pad_beep"), 0);
    m_func.StoreField(Field("startup.power_on"), 1);
    m_func.WriteFields(apAll);
    m_func.WriteField(Field("startup.pad_beep"), 1);
    EXPECT_EQ(Sent(), (Strings{"0A 0001 +1"}));
    Answer(s_dwStartup, {0x0C});
    // The first write carries its own bit only; the whole write follows as the page made it,
    // and the record keeps what is still to be written.
    EXPECT_EQ(Sent(), (Strings{"0B 0001 0D", "0B 0001 0A", "0A 0001 +1"}));
    EXPECT_EQ(Reg(s_dwStartup), 0x0B);
    Answer(s_dwStartup, {0x0A});
    EXPECT_EQ(Sent(), (Strings{"0B 0001 0B"}));
}

// Another read's answer that arrives while the write waits (a block read) brings the other
// fields, and keeps the bits not yet written.
TEST_F(CMergeWriteTest, OtherAnswersKeepTheBitsNotYetWritten)
{
    m_func.WriteField(Field("startup.power_on"), 1);
    Sent();
    std::vector<uint8_t> vBlock(16, 0);
    vBlock[s_dwStartup] = 0x0D;
    Answer(0x0000, vBlock);
    EXPECT_EQ(Reg(s_dwStartup), 0x0B) << "lamp and beep from the controller, power-on kept";
    EXPECT_TRUE(m_func.IsMerging()) << "not the answer of the merged write's read";
    EXPECT_TRUE(Sent().empty());
    Answer(s_dwStartup, {0x0D});
    EXPECT_EQ(Sent(), (Strings{"0B 0001 0B"}));
}

// A line that duplicates delivers the read's answer twice. The copy holds the bytes from before
// the write and does not undo the write in the record; once the register is asked for again,
// the same bytes are the controller's own.
TEST_F(CMergeWriteTest, ACopyOfTheAnswerUndoesNoWrite)
{
    m_func.WriteField(Field("startup.pad_beep"), 1);
    Sent();
    Answer(s_dwStartup, {0x08});
    EXPECT_EQ(Sent(), (Strings{"0B 0001 09"}));
    Answer(s_dwStartup, {0x08}); // the copy, right behind
    EXPECT_EQ(Reg(s_dwStartup), 0x09) << "the record keeps the write";

    m_func.WriteField(Field("startup.power_on"), 2);
    EXPECT_EQ(Sent(), (Strings{"0A 0001 +1"}));
    Answer(s_dwStartup, {0x09});
    EXPECT_EQ(Sent(), (Strings{"0B 0001 0D"}));
    Answer(s_dwStartup, {0x09}); // the copy, later
    EXPECT_EQ(Reg(s_dwStartup), 0x0D);

    // Another program put the register back; a read shows it.
    ASSERT_EQ(m_func.ReadBlock(s_dwStartup, 1), 1);
    EXPECT_EQ(Sent(), (Strings{"0A 0001 +1"}));
    Answer(s_dwStartup, {0x09});
    EXPECT_EQ(Reg(s_dwStartup), 0x09);
}

// A link that ends while the read is out takes what waited with it; the next session starts
// clean.
TEST_F(CMergeWriteTest, ALostLinkDropsWhatWaited)
{
    for (const bool bByTimeouts : {true, false})
    {
        m_func.WriteField(Field("startup.pad_beep"), 1);
        m_func.SelectMode(1, EModeCode::Live);
        EXPECT_EQ(Sent(), (Strings{"0A 0001 +1"}));
        if (bByTimeouts)
            for (int i = 0; i < CKordexFunc::s_nReadAttempts; ++i)
                m_func.OnRxTimeout(KMSG_READ);
        else
            m_func.Connect(true);
        EXPECT_FALSE(m_func.IsMerging());
        m_func.SelectMode(3, EModeCode::Live);
        const Strings vSent = Sent();
        ASSERT_FALSE(vSent.empty());
        EXPECT_EQ(vSent.back(), "56") << "sent at once";
        Answer(s_dwStartup, {0x08});
        EXPECT_TRUE(Sent().empty()) << "a late answer writes nothing";
    }
    EXPECT_EQ(m_notify.m_vTimeouts, std::vector<int>{0});
}
} // namespace
