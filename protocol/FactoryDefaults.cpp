#include "protocol/FactoryDefaults.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "protocol/StatusTable.h"

namespace FactoryDefaults
{
namespace
{
class CFactoryImage
{
public:
    CFactoryImage()
    {
        m_regs.fill(0);
        FillBlocks();
        FillSound();
        FillProjector();
        FillExternalRows();
    }
    const RegisterSpace& Get() const { return m_regs; }

private:
    void Put(uint32_t dwAddress, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t by : bytes)
            m_regs[dwAddress++] = by;
    }
    void PutWord(uint32_t dwAddress, uint16_t w) { Put(dwAddress, {uint8_t(w), uint8_t(w >> 8)}); }
    // A NUL-terminated text in a field of nField bytes.
    void PutText(uint32_t dwAddress, std::string_view text, size_t nField)
    {
        std::memset(&m_regs[dwAddress], 0, nField);
        std::memcpy(&m_regs[dwAddress], text.data(), std::min(text.size(), nField - 1));
    }
    // Schedule word: minute bits 0-5, hour bits 6-10, action bits 11-13.
    static uint16_t Schedule(int nHour, int nMinute, int nAction)
    {
        return static_cast<uint16_t>(nMinute | nHour << 6 | nAction << 11);
    }

    void FillBlocks()
    {
        // Start-up and start/stop: device code 0x13, beep on, N.O sensor, 2 s amplifier delay,
        // phantom power and compressor on MIC #1 (graphic equaliser), everything off at stop,
        // preset #1 = PC, PD and projector #1 in MODE #1, preset #2 = PC and projector #1 in
        // MODE #3, USB host per mode, input-loss shutdown after 30 minutes, DC output follows.
        Put(0x0000, {0x13, 0x01, 0x00, 0x02, 0x05, 0x0F, 0x17, 0x35});
        Put(0x0008, {1, 2, 3, 0, 1});
        Put(0x000D, {30 << 1 | 1});
        PutWord(0x000E, 2);

        // Network: a locally administered hardware address, static 192.168.0.200/24.
        Put(0x0020, {0x02, 0x4B, 0x44, 0x00, 0x01, 0x65});
        Put(0x0026, {0x00});
        Put(0x0027, {192, 168, 0, 200});
        Put(0x002B, {192, 168, 0, 1});
        Put(0x002F, {255, 255, 255, 0});
        Put(0x0033, {192, 168, 0, 1});
        Put(0x0037, {0, 0, 0, 0});
        PutWord(0x003B, 65535);

        // Screen motors: motor #1 lowers with projector #1; 30 s delay, 20/25 s travel.
        Put(0x0040, {0x01, 30, 20, 0, 20, 30, 25, 0, 25});

        // PC control: card press 0.5 s, wake-on-LAN of the lectern PC, port 9, 10 s countdown.
        PutWord(0x0050, 500);
        Put(0x0052, {0x02, 0x50, 0x43, 0x00, 0x01, 0x01});
        PutWord(0x0058, 9);
        Put(0x005A, {10, 0x02});

        // Touch LCD: mode selection on start and screen saver, password "1234", 2 s press,
        // 60 s mode timeout, saver after 10 min, 30 s close confirmation, logo clock on.
        Put(0x0060, {0x12, '1', '2', '3', '4'});
        PutWord(0x0065, 2);
        PutWord(0x0067, 60);
        PutWord(0x0069, 10);
        PutWord(0x006D, 30);
        Put(0x006F, {0x01});

        // Serial ports 1-5 ("485", "PAD", "232", "SYSTEM", "USB"): baud index, format, routing.
        Put(0x0070, {4, 0, 0, 4, 0, 0, 11, 0, 0, 11, 0, 0, 11, 0, 0});

        // Schedules: on at 08:40 (preset #1), off at 12:00, on at 13:00 (preset #2), off at
        // 17:30, two unused entries.
        PutWord(0x0080, Schedule(8, 40, 1));
        PutWord(0x0082, Schedule(12, 0, 3));
        PutWord(0x0084, Schedule(13, 0, 2));
        PutWord(0x0086, Schedule(17, 30, 3));

        // Network managers: TCP manager off (ports 5000/5001), web manager off.
        PutWord(0x0203, 5000);
        PutWord(0x0205, 5001);
        PutText(0x0207, "192.168.0.10", 60);
        PutWord(0x0244, 8080);
        PutWord(0x0246, 80);
        PutText(0x0248, "192.168.0.10", 60);
        PutText(0x0284, "/classroom/status", 64);
        PutText(0x02C4, "ROOM-101", 32);

        // External protocol triggers: row 1 on POWER ON, row 2 on POWER OFF.
        Put(0x0300, {2, 1});

        // HDMI: 1080p EDID on every input, 1080p outputs, selected audio embedded.
        Put(0x0400, {3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 1, 1});
        // Mode routing: sources of outputs #1-#4, then speaker source | layout << 4.
        Put(0x040D, {1, 1, 1, 1, 0x01});   // MODE #1: PC everywhere
        Put(0x0412, {2, 2, 2, 2, 0x02});   // MODE #2: laptop
        Put(0x0417, {5, 5, 5, 5, 0x05});   // MODE #3: USB-C
        Put(0x041C, {1, 2, 15, 15, 0x11}); // MODE #4: PC with laptop in a PIP
        Put(0x0421, {3, 4, 3, 4, 0x23});   // MODE #5: document camera and aux, 2-split
        Put(0x045D, {0xC0, 0xC0, 0xC0, 2, 70, 70, 0xC0, 0xC0, 0xC0, 0, 0, 0});
        Put(0x046F, {0x35});
    }

    void FillSound()
    {
        // Start volumes of MODE #1-#5 and MIC #1-#2 (bit 7: set at start), gain 0.
        const uint8_t abyVolume[7] = {40, 40, 35, 35, 30, 50, 50};
        for (int c = 0; c < 7; ++c)
            Put(0x0100 + 2 * c, {static_cast<uint8_t>(0x80 | abyVolume[c]), 0});
        for (int m = 0; m < 2; ++m)
        {
            const uint32_t dwMic = 0x010E + 33 * m;
            Put(dwMic, {0, 0, 2});
            Put(dwMic + 3, {0, 1, 2, 1, 0, 0, 0xFF, 0xFE, 0xFF, 0});
            const uint16_t awFrequency[5] = {100, 250, 1000, 4000, 10000};
            for (int b = 0; b < 5; ++b)
            {
                PutWord(dwMic + 13 + 4 * b, awFrequency[b]);
                Put(dwMic + 15 + 4 * b, {10, 0});
            }
        }
        Put(0x0150, {3, 3, 0, 0, 0, 6});
    }

    void FillProjector()
    {
        // Projector #1: RS-232 at 9600 8N1 with character display, 0.5 s hold, power check
        // every 60 s, lamp check every 10 min, 1.0 s transmit wait; input 1 in MODE #1 and #3,
        // input 2 in MODE #2.
        PutText(0x0700, "CLASSROOM PJ", 20);
        Put(0x0714, {4, 0x00, 0x82, 5, 6, 10, 10, 0});
        PutWord(0x071C, 1 | 2 << 3 | 1 << 6);
        // Projector #2: not used.
        Put(0x0794, {4, 0x00, 0x07});

        struct stSLOT
        {
            int nSlot;
            uint8_t byRepeat;
            std::string_view text;
        };
        const stSLOT aSlots[] = {
            {0, 0x10, "\x02PON\x03"},
            {1, 0x10, "\x02POF\x03"},
            {2, 0x00, "\x02OSH:1\x03"},
            {3, 0x00, "\x02OSH:0\x03"},
            {4, 0x00, "\x02IIS:RG1\x03"},
            {5, 0x00, "\x02IIS:HD1\x03"},
            {6, 0x00, "\x02IIS:HD2\x03"},
            {8, 0x00, "\x02QPW\x03"},
            {9, 0x00,
             "\x02"
             "001\x03"},
            {10, 0x00,
             "\x02"
             "000\x03"},
            {12, 0x00, "\x02QLH\x03"},
        };
        for (const stSLOT& slot : aSlots)
        {
            const uint32_t dwSlot = 0x3000 + 64 * slot.nSlot;
            Put(dwSlot, {0, slot.byRepeat, static_cast<uint8_t>(slot.text.size())});
            std::memcpy(&m_regs[dwSlot + 3], slot.text.data(), slot.text.size());
        }
    }

    void FillExternalRows()
    {
        // 32 rows of 128 bytes: port, baud index, format, length, data padded with 0xFF.
        for (int n = 0; n < 32; ++n)
        {
            const uint32_t dwRow = 0x1000 + 128 * n;
            Put(dwRow, {0xFF, 0xFF, 0x1F, 0});
            std::memset(&m_regs[dwRow + 4], 0xFF, 124);
        }
        // Rows 1 and 2: the room's audio amplifier on RS-232 at 9600 8N1.
        const std::string_view aText[2] = {"AMP ON\r", "AMP OFF\r"};
        for (int n = 0; n < 2; ++n)
        {
            const uint32_t dwRow = 0x1000 + 128 * n;
            Put(dwRow, {3, 4, 0, static_cast<uint8_t>(aText[n].size())});
            std::memcpy(&m_regs[dwRow + 4], aText[n].data(), aText[n].size());
        }
    }

    RegisterSpace m_regs;
};
} // namespace

const RegisterSpace& Registers()
{
    static const CFactoryImage s_image;
    return s_image.Get();
}

void ToConfig(stKORDEXCONFIG* pConfig)
{
    RegistersToConfig(Registers(), *pConfig);
}

std::array<uint8_t, 48> Status()
{
    std::array<uint8_t, StatusTable::s_nBytes> aStatus{};
    StatusTable::Set(aStatus, StatusTable::EStatus::Proj1Lamp, 1234);
    // Output #n shows input n.
    for (int o = 0; o < 4; ++o)
        StatusTable::Set(aStatus, StatusTable::Route(o), static_cast<uint32_t>(o + 1));
    const uint8_t abyVolume[7] = {40, 40, 35, 35, 30, 50, 50};
    for (int c = 0; c < 7; ++c)
        StatusTable::Set(aStatus, StatusTable::Level(c), abyVolume[c]);
    return aStatus;
}
} // namespace FactoryDefaults
