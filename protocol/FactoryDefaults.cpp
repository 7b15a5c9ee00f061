#include "protocol/FactoryDefaults.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/ExtProtocol.h"
#include "protocol/StatusTable.h"
#include "protocol/catalog/FieldCatalog.h"

namespace FactoryDefaults
{
namespace
{
// A field and its value as `set` takes it.
struct stSETTING
{
    const char* pszName;
    const char* pszValue;
};

// The factory settings of a classroom unit, in the order of the catalogue's areas. Fields not
// listed here are 0.
constexpr stSETTING s_aSettings[] = {
    // Start-up: beep on, N.O sensor, 2 s amplifier delay, USB host per mode, input-loss
    // shutdown after 30 minutes, DC output follows the system.
    {"controller.device_code", "19"},
    {"startup.pad_beep", "beep"},
    {"startup.amp_delay", "2"},
    {"startup.mode1.usb", "pc"},
    {"startup.mode2.usb", "laptop"},
    {"startup.mode3.usb", "usb_c"},
    {"startup.mode5.usb", "pc"},
    {"startup.dc.mode", "follow_system"},
    {"lcd.inputloss.enable", "on"},
    {"lcd.inputloss.minutes", "30"},
    // Start/stop: everything off at stop, preset #1 = PC, PD and projector #1 in MODE #1,
    // preset #2 = PC and projector #1 in MODE #3.
    {"start.off.pc", "on"},
    {"start.off.pd", "on"},
    {"start.off.projector1", "on"},
    {"start.off.projector2", "on"},
    {"start.preset1.on.pc", "on"},
    {"start.preset1.on.pd", "on"},
    {"start.preset1.on.projector1", "on"},
    {"start.preset1.mode", "mode1"},
    {"start.preset2.on.pc", "on"},
    {"start.preset2.on.projector1", "on"},
    {"start.preset2.mode", "mode3"},

    // HDMI: 1080p EDID on every input, 1080p outputs, selected audio embedded; MODE #1 PC
    // everywhere, #2 laptop, #3 USB-C, #4 PC with the laptop in a PIP, #5 document camera and
    // aux side by side.
    {"hdmi.input1.edid", "1080p"},
    {"hdmi.input2.edid", "1080p"},
    {"hdmi.input3.edid", "1080p"},
    {"hdmi.input4.edid", "1080p"},
    {"hdmi.input5.edid", "1080p"},
    {"hdmi.out1.resolution", "1080p"},
    {"hdmi.out2.resolution", "1080p"},
    {"hdmi.out3.resolution", "1080p"},
    {"hdmi.out4.resolution", "1080p"},
    {"hdmi.out1.audio", "selected"},
    {"hdmi.out2.audio", "selected"},
    {"hdmi.out3.audio", "selected"},
    {"hdmi.out4.audio", "selected"},
    {"hdmi.mode1.out1.source", "hdmi_in1"},
    {"hdmi.mode1.out2.source", "hdmi_in1"},
    {"hdmi.mode1.out3.source", "hdmi_in1"},
    {"hdmi.mode1.out4.source", "hdmi_in1"},
    {"hdmi.mode1.speaker", "hdmi_in1"},
    {"hdmi.mode2.out1.source", "hdmi_in2"},
    {"hdmi.mode2.out2.source", "hdmi_in2"},
    {"hdmi.mode2.out3.source", "hdmi_in2"},
    {"hdmi.mode2.out4.source", "hdmi_in2"},
    {"hdmi.mode2.speaker", "hdmi_in2"},
    {"hdmi.mode3.out1.source", "usb_c_in"},
    {"hdmi.mode3.out2.source", "usb_c_in"},
    {"hdmi.mode3.out3.source", "usb_c_in"},
    {"hdmi.mode3.out4.source", "usb_c_in"},
    {"hdmi.mode3.speaker", "usb_c_in"},
    {"hdmi.mode4.out1.source", "hdmi_in1"},
    {"hdmi.mode4.out2.source", "hdmi_in2"},
    {"hdmi.mode4.out3.source", "no_change"},
    {"hdmi.mode4.out4.source", "no_change"},
    {"hdmi.mode4.speaker", "hdmi_in1"},
    {"hdmi.mode4.multiview", "pip"},
    {"hdmi.mode5.out1.source", "hdmi_in3"},
    {"hdmi.mode5.out2.source", "hdmi_in4"},
    {"hdmi.mode5.out3.source", "hdmi_in3"},
    {"hdmi.mode5.out4.source", "hdmi_in4"},
    {"hdmi.mode5.speaker", "hdmi_in3"},
    {"hdmi.mode5.multiview", "split2"},
    {"hdmi.pip.prefix", "C0 C0 C0"},
    {"hdmi.pip.size", "2"},
    {"hdmi.pip.x", "70"},
    {"hdmi.pip.y", "70"},
    {"hdmi.split.prefix", "C0 C0 C0"},
    {"hdmi.fan.speed", "5"},
    {"hdmi.fan.lowest", "3"},

    // Screen motors: motor #1 lowers with projector #1; 30 s delay, 20/25 s travel.
    {"motor1.down.projector1", "on"},
    {"motor1.up.delay", "30"},
    {"motor1.up.time", "20"},
    {"motor1.down.time", "20"},
    {"motor2.up.delay", "30"},
    {"motor2.up.time", "25"},
    {"motor2.down.time", "25"},

    // PC control: card press 0.5 s, wake-on-LAN of the lectern PC, port 9, 10 s countdown.
    {"pc.card.press_time", "0.5"},
    {"pc.wol.mac", "02 50 43 00 01 01"},
    {"pc.wol.port", "9"},
    {"pc.off_wait", "10"},
    {"pc.wol.enable", "on"},

    // Network: a locally administered hardware address, static 192.168.0.200/24; the TCP and
    // web managers off.
    {"network.mac", "02 4B 44 00 01 65"},
    {"network.ip", "192.168.0.200"},
    {"network.gateway", "192.168.0.1"},
    {"network.subnet", "255.255.255.0"},
    {"network.dns1", "192.168.0.1"},
    {"network.mgmt_port", "65535"},
    {"tcpman.local_port", "5000"},
    {"tcpman.server_port", "5001"},
    {"tcpman.server", "192.168.0.10"},
    {"webman.local_port", "8080"},
    {"webman.server_port", "80"},
    {"webman.server", "192.168.0.10"},
    {"webman.path", "/classroom/status"},
    {"webman.index", "ROOM-101"},

    // Sound: phantom power and compressor on MIC #1; start volumes of MODE #1-#5 and
    // MIC #1-#2 set at start; both microphones with the same equaliser.
    {"sound.mic1.phantom", "on"},
    {"sound.mic.compressor", "on"},
    {"sound.channel1.start.volume", "40"},
    {"sound.channel1.start.mode", "set_at_start"},
    {"sound.channel2.start.volume", "40"},
    {"sound.channel2.start.mode", "set_at_start"},
    {"sound.channel3.start.volume", "35"},
    {"sound.channel3.start.mode", "set_at_start"},
    {"sound.channel4.start.volume", "35"},
    {"sound.channel4.start.mode", "set_at_start"},
    {"sound.channel5.start.volume", "30"},
    {"sound.channel5.start.mode", "set_at_start"},
    {"sound.channel6.start.volume", "50"},
    {"sound.channel6.start.mode", "set_at_start"},
    {"sound.channel7.start.volume", "50"},
    {"sound.channel7.start.mode", "set_at_start"},
    {"sound.mic1.treble", "2"},
    {"sound.mic1.geq.band2", "1"},
    {"sound.mic1.geq.band3", "2"},
    {"sound.mic1.geq.band4", "1"},
    {"sound.mic1.geq.band7", "-1"},
    {"sound.mic1.geq.band8", "-2"},
    {"sound.mic1.geq.band9", "-1"},
    {"sound.mic1.peq.band1.frequency", "100"},
    {"sound.mic1.peq.band1.q", "10"},
    {"sound.mic1.peq.band2.frequency", "250"},
    {"sound.mic1.peq.band2.q", "10"},
    {"sound.mic1.peq.band3.frequency", "1000"},
    {"sound.mic1.peq.band3.q", "10"},
    {"sound.mic1.peq.band4.frequency", "4000"},
    {"sound.mic1.peq.band4.q", "10"},
    {"sound.mic1.peq.band5.frequency", "10000"},
    {"sound.mic1.peq.band5.q", "10"},
    {"sound.mic2.treble", "2"},
    {"sound.mic2.geq.band2", "1"},
    {"sound.mic2.geq.band3", "2"},
    {"sound.mic2.geq.band4", "1"},
    {"sound.mic2.geq.band7", "-1"},
    {"sound.mic2.geq.band8", "-2"},
    {"sound.mic2.geq.band9", "-1"},
    {"sound.mic2.peq.band1.frequency", "100"},
    {"sound.mic2.peq.band1.q", "10"},
    {"sound.mic2.peq.band2.frequency", "250"},
    {"sound.mic2.peq.band2.q", "10"},
    {"sound.mic2.peq.band3.frequency", "1000"},
    {"sound.mic2.peq.band3.q", "10"},
    {"sound.mic2.peq.band4.frequency", "4000"},
    {"sound.mic2.peq.band4.q", "10"},
    {"sound.mic2.peq.band5.frequency", "10000"},
    {"sound.mic2.peq.band5.q", "10"},
    {"sound.main.p1", "3"},
    {"sound.main.p2", "3"},
    {"sound.main.p6", "6"},

    // Projector #1: RS-232 at 9600 8N1 with character display, 0.5 s hold, power check every
    // 60 s, lamp check every 10 min, 1.0 s transmit wait; input 1 in MODE #1 and #3, input 2
    // in MODE #2; power commands sent twice. Projector #2: not used.
    {"projector1.name", "CLASSROOM PJ"},
    {"projector1.baud", "9600"},
    {"projector1.port", "rs232"},
    {"projector1.char_display", "on"},
    {"projector1.rx_hold", "0.5"},
    {"projector1.power_check_period", "60"},
    {"projector1.lamp_check_period", "10"},
    {"projector1.tx_wait", "1.0"},
    {"projector1.mode1.input", "input1"},
    {"projector1.mode2.input", "input2"},
    {"projector1.mode3.input", "input1"},
    {"projector1.power_on.count", "2"},
    {"projector1.power_off.count", "2"},
    {"projector2.baud", "9600"},
    {"projector2.port", "unused"},

    // Touch LCD: mode selection on start and screen saver, password "1234", 2 s press, 60 s
    // mode timeout, saver after 10 min, 30 s close confirmation, logo clock on.
    {"lcd.start.mode", "mode_select"},
    {"lcd.saver.enable", "on"},
    {"lcd.password", "31 32 33 34"},
    {"lcd.start.press_time", "2"},
    {"lcd.screen_off.timeout", "60"},
    {"lcd.saver.delay", "10"},
    {"lcd.close.delay", "30"},
    {"lcd.logo_clock", "on"},

    // Schedules: on at 08:40 (preset #1), off at 12:00, on at 13:00 (preset #2), off at 17:30.
    {"schedule1.hour", "8"},
    {"schedule1.minute", "40"},
    {"schedule1.action", "preset1"},
    {"schedule2.hour", "12"},
    {"schedule2.action", "shutdown"},
    {"schedule3.hour", "13"},
    {"schedule3.action", "preset2"},
    {"schedule4.hour", "17"},
    {"schedule4.minute", "30"},
    {"schedule4.action", "shutdown"},

    // Serial ports 1-5 ("485", "PAD", "232", "SYSTEM", "USB").
    {"ports.port1.baud", "9600"},
    {"ports.port2.baud", "9600"},
    {"ports.port3.baud", "115200"},
    {"ports.port4.baud", "115200"},
    {"ports.port5.baud", "115200"},

    // External protocol rows 1 and 2: the room's audio amplifier on RS-232 at 9600 8N1, sent
    // on POWER ON and POWER OFF (the other rows are unset, below).
    {"protocol.row1.port", "rs232"},
    {"protocol.row1.baud", "9600"},
    {"protocol.row1.data_bits", "8"},
    {"protocol.row1.stop_bits", "1"},
    {"protocol.row1.parity", "none"},
    {"protocol.row1.trigger", "power_on"},
    {"protocol.row2.port", "rs232"},
    {"protocol.row2.baud", "9600"},
    {"protocol.row2.data_bits", "8"},
    {"protocol.row2.stop_bits", "1"},
    {"protocol.row2.parity", "none"},
    {"protocol.row2.trigger", "power_off"},
};

// A command: its bytes at the front of a bytes field, the length field set to their count,
// and the rest of the field filled with byFill.
struct stCOMMAND
{
    const char* pszData;   // the bytes field
    const char* pszLength; // the field that counts them
    std::string_view bytes;
    uint8_t byFill;
};

constexpr stCOMMAND s_aCommands[] = {
    {"projector1.power_on.data", "projector1.power_on.length", "\x02PON\x03", 0},
    {"projector1.power_off.data", "projector1.power_off.length", "\x02POF\x03", 0},
    {"projector1.video_cut.data", "projector1.video_cut.length", "\x02OSH:1\x03", 0},
    {"projector1.video_show.data", "projector1.video_show.length", "\x02OSH:0\x03", 0},
    {"projector1.input1.data", "projector1.input1.length", "\x02IIS:RG1\x03", 0},
    {"projector1.input2.data", "projector1.input2.length", "\x02IIS:HD1\x03", 0},
    {"projector1.input3.data", "projector1.input3.length", "\x02IIS:HD2\x03", 0},
    {"projector1.power_check.data", "projector1.power_check.length", "\x02QPW\x03", 0},
    {"projector1.power_check_on.data", "projector1.power_check_on.length",
     "\x02"
     "001\x03",
     0},
    {"projector1.power_check_off.data", "projector1.power_check_off.length",
     "\x02"
     "000\x03",
     0},
    {"projector1.lamp_check.data", "projector1.lamp_check.length", "\x02QLH\x03", 0},
    {"protocol.row1.data", "protocol.row1.length", "AMP ON\r", 0xFF},
    {"protocol.row2.data", "protocol.row2.length", "AMP OFF\r", 0xFF},
};

// Builds the image in a configuration record through the catalogue, as `set` would.
class CFactoryImage
{
public:
    CFactoryImage() : m_pConfig(std::make_unique<stKORDEXCONFIG>())
    {
        std::memset(m_pConfig.get(), 0, sizeof(stKORDEXCONFIG));
        for (int nRow = 1; nRow <= ExtProtocol::s_nRows; ++nRow)
            UnsetProtocolRow(nRow);
        for (const stSETTING& setting : s_aSettings)
            Set(setting.pszName, setting.pszValue);
        for (const stCOMMAND& command : s_aCommands)
            PutCommand(command);
        m_regs.fill(0);
        ConfigToRegisters(*m_pConfig, m_regs);
    }
    const RegisterSpace& Get() const { return m_regs; }

private:
    void Set(std::string_view strName, std::string_view strValue)
    {
        const stFIELD& field = FieldCatalog::Named(strName);
        std::string strError;
        const auto bytes = FieldCatalog::ParseValue(*m_pConfig, field, strValue, strError);
        if (!bytes || !FieldCatalog::StoreBytes(*m_pConfig, field, *bytes))
            Refused(strName, strError);
    }
    // A code the field has no value name for, stored as it is.
    void SetCode(std::string_view strName, int32_t nCode)
    {
        if (!FieldCatalog::Store(*m_pConfig, FieldCatalog::Named(strName), nCode))
            Refused(strName, "not a number field");
    }
    void PutCommand(const stCOMMAND& command)
    {
        const stFIELD& field = FieldCatalog::Named(command.pszData);
        std::vector<uint8_t> v(field.wBytes, command.byFill);
        std::copy_n(command.bytes.begin(), std::min<size_t>(command.bytes.size(), v.size()),
                    v.begin());
        if (!FieldCatalog::StoreBytes(*m_pConfig, field, v))
            Refused(command.pszData, "outside the record");
        if (command.pszLength != nullptr)
            Set(command.pszLength, std::to_string(command.bytes.size()));
    }
    // An external protocol row as the page stores one with nothing selected: port and baud
    // unset, each serial list counted as its last index (data bits 1, stop bits and parity 3),
    // no data bytes, the data area filled with 0xFF. Parity 3 names no parity; it is what the
    // row holds until a parity is chosen, so it goes in as the code.
    void UnsetProtocolRow(int nRow)
    {
        Set(FieldName("protocol.row%d.port", nRow), "none");
        Set(FieldName("protocol.row%d.baud", nRow), "unset");
        Set(FieldName("protocol.row%d.data_bits", nRow), "9");
        Set(FieldName("protocol.row%d.stop_bits", nRow), "1.5");
        SetCode(FieldName("protocol.row%d.parity", nRow), 3);
        const std::string strData = FieldName("protocol.row%d.data", nRow);
        PutCommand({strData.c_str(), nullptr, {}, 0xFF});
    }
    [[noreturn]] static void Refused(std::string_view strName, const std::string& strError)
    {
        // A factory row the catalogue does not take is a fault of this table.
        std::fprintf(stderr, "factory setting %.*s refused: %s\n", int(strName.size()),
                     strName.data(), strError.c_str());
        std::abort();
    }

    std::unique_ptr<stKORDEXCONFIG> m_pConfig;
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
    // Every channel starts at its start volume.
    for (int c = 0; c < 7; ++c)
    {
        const stFIELD& volume =
            FieldCatalog::Named(FieldName("sound.channel%d.start.volume", c + 1));
        StatusTable::Set(aStatus, StatusTable::Level(c),
                         static_cast<uint32_t>(FieldCatalog::Load(Registers(), volume)));
    }
    return aStatus;
}
} // namespace FactoryDefaults
