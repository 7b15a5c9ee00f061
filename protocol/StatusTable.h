#pragma once

#include <array>
#include <cstdint>
#include <span>

// The controller's status bytes, stated once: where each live value sits in the 48 bytes of the
// status answer 0x82 (the first 16 are also the status report 0x81, the seven levels and the
// managers' link byte their own reports 0x83 and 0x84). The controller model writes its status
// through this table, the utility and kordexctl read theirs through it (LiveStatus), and the
// captures' dissector is generated from it.
namespace StatusTable
{
constexpr int s_nBytes = 48;
// Status bytes 0..15 travel in the status report 0x81 as well; the record keeps them as the
// live status copy.
constexpr int s_nLiveBytes = 16;

enum class EStatus : uint8_t
{
    Power,      // system on
    GroupPower, // the unnumbered projector group
    Preset2,    // started with start preset #2
    Mode,       // the current mode 0..4 (5..7 lie outside the coding)
    Proj1Power, // projector #1, whose cut and input the unnumbered group shares
    Proj1Cut,
    Proj1Input, // 0..3 for input #1..#4
    Proj1Lamp,  // lamp hours, as the last query reported them
    Proj2Power,
    Proj2Cut,
    Proj2Input,
    Proj2Lamp,
    Motor1, // 0 stopped, 1 up, 2 down
    Motor2,
    Route1, // HDMI input 1..5 shown on output #1..#4
    Route2,
    Route3,
    Route4,
    FactoryData, // the controller holds factory-reset settings of the user
    Level1,      // audio levels of the sources of modes 1..5, mic 1, mic 2: bit 7 muted
    Level2,
    Level3,
    Level4,
    Level5,
    Level6,
    Level7,
    WebLink, // the monitoring managers' links are up
    TcpLink,
    Ip, // the addresses in use (under DHCP those it was given), first byte first
    Gateway,
    Mask,
    Dns1,
    Dns2,
};

struct stSTATUSFIELD
{
    EStatus eId;
    const char* pszName;
    uint8_t byByte;  // first status byte
    uint8_t byShift; // lowest bit in that byte
    uint8_t byBits;  // width in bits; 16 is a little-endian word, 32 four bytes first byte first
};

inline constexpr stSTATUSFIELD g_aFields[] = {
    {EStatus::Power, "power", 1, 0, 1},
    {EStatus::GroupPower, "group_power", 1, 1, 1},
    {EStatus::Preset2, "preset2", 2, 0, 1},
    {EStatus::Mode, "mode", 2, 1, 3},
    {EStatus::Proj1Power, "projector1.power", 3, 0, 1},
    {EStatus::Proj1Cut, "projector1.cut", 3, 1, 1},
    {EStatus::Proj1Input, "projector1.input", 3, 2, 2},
    {EStatus::Proj1Lamp, "projector1.lamp_hours", 4, 0, 16},
    {EStatus::Proj2Power, "projector2.power", 6, 0, 1},
    {EStatus::Proj2Cut, "projector2.cut", 6, 1, 1},
    {EStatus::Proj2Input, "projector2.input", 6, 2, 2},
    {EStatus::Proj2Lamp, "projector2.lamp_hours", 7, 0, 16},
    {EStatus::Motor1, "motor1", 9, 4, 2},
    {EStatus::Motor2, "motor2", 9, 6, 2},
    {EStatus::Route1, "route1", 11, 0, 4},
    {EStatus::Route2, "route2", 11, 4, 4},
    {EStatus::Route3, "route3", 12, 0, 4},
    {EStatus::Route4, "route4", 12, 4, 4},
    {EStatus::FactoryData, "factory_data", 14, 1, 1},
    {EStatus::Level1, "level1", 17, 0, 8},
    {EStatus::Level2, "level2", 18, 0, 8},
    {EStatus::Level3, "level3", 19, 0, 8},
    {EStatus::Level4, "level4", 20, 0, 8},
    {EStatus::Level5, "level5", 21, 0, 8},
    {EStatus::Level6, "level6", 22, 0, 8},
    {EStatus::Level7, "level7", 23, 0, 8},
    {EStatus::WebLink, "web_manager_link", 24, 0, 1},
    {EStatus::TcpLink, "tcp_manager_link", 24, 1, 1},
    {EStatus::Ip, "ip", 25, 0, 32},
    {EStatus::Gateway, "gateway", 29, 0, 32},
    {EStatus::Mask, "mask", 33, 0, 32},
    {EStatus::Dns1, "dns1", 37, 0, 32},
    {EStatus::Dns2, "dns2", 41, 0, 32},
};

constexpr uint8_t s_byLevelMuted = 0x80;
constexpr uint8_t s_byLevelMask = 0x7F;

constexpr const stSTATUSFIELD& Field(EStatus eId)
{
    return g_aFields[static_cast<size_t>(eId)];
}

// The report of the seven levels (0x83) carries the byte before the levels and the levels; the
// report of the managers' links (0x84) the links' byte.
constexpr int s_nLevelsReportFirst = Field(EStatus::Level1).byByte - 1;
constexpr int s_nLevelsReportBytes = Field(EStatus::Level7).byByte - s_nLevelsReportFirst + 1;
constexpr int s_nLinksReportByte = Field(EStatus::WebLink).byByte;
// The level field of channel 0..6, the route of output 0..3, the power, cut, input and lamp
// fields of projector 1 or 2.
constexpr EStatus Level(int nChannel)
{
    return static_cast<EStatus>(static_cast<int>(EStatus::Level1) + nChannel);
}
constexpr EStatus Route(int nOutput)
{
    return static_cast<EStatus>(static_cast<int>(EStatus::Route1) + nOutput);
}
constexpr EStatus Motor(int nMotor)
{
    return nMotor == 0 ? EStatus::Motor1 : EStatus::Motor2;
}
constexpr EStatus ProjectorPower(int nProjector)
{
    return nProjector == 2 ? EStatus::Proj2Power : EStatus::Proj1Power;
}
constexpr EStatus ProjectorCut(int nProjector)
{
    return nProjector == 2 ? EStatus::Proj2Cut : EStatus::Proj1Cut;
}
constexpr EStatus ProjectorInput(int nProjector)
{
    return nProjector == 2 ? EStatus::Proj2Input : EStatus::Proj1Input;
}
constexpr EStatus ProjectorLamp(int nProjector)
{
    return nProjector == 2 ? EStatus::Proj2Lamp : EStatus::Proj1Lamp;
}

// A field's value from 48 status bytes, and written into them (other bits stay).
uint32_t Get(std::span<const uint8_t, s_nBytes> status, EStatus eId);
void Set(std::span<uint8_t, s_nBytes> status, EStatus eId, uint32_t dwValue);
// The bytes of a multi-byte field (the addresses), first byte first.
std::span<const uint8_t> Bytes(std::span<const uint8_t, s_nBytes> status, EStatus eId);
} // namespace StatusTable
