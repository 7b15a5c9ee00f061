#pragma once

#include <array>
#include <cstdint>

#include "protocol/CommandTable.h"
#include "protocol/KordexInfo.h"
#include "protocol/StatusTable.h"

// The controller's live state as its status reports give it, read through the status table: system power and start preset,
// mode, projectors, screen motors, HDMI routing and the seven audio levels. Values are kept as
// the controller codes them, so that a value outside the coding can be shown as no choice.
namespace LiveStatus
{
// Projector groups: the unnumbered group, projector #1, projector #2.
constexpr int s_nProjectors = 3;

struct stPROJECTOR
{
    bool bPower = false;
    bool bCut = false;
    int nInput = 0; // 0..3 for input #1..#4
};

// The addresses the controller uses now (under DHCP those it was given), in the order of its
// status reply; each one first byte first.
struct stADDRESSES
{
    std::array<uint8_t, 4> abyIp{};
    std::array<uint8_t, 4> abyGateway{};
    std::array<uint8_t, 4> abyMask{};
    std::array<uint8_t, 4> abyDns1{};
    std::array<uint8_t, 4> abyDns2{};
};

// Audio channels with a level: sources of modes 1..5, mic 1, mic 2.
constexpr int s_nLevels = 7;

struct stSTATE
{
    bool bOn = false;
    bool bPreset2 = false;
    int nMode = 0; // 0..4 for mode #1..#5; 5..7 are outside the coding
    std::array<stPROJECTOR, s_nProjectors> aProjectors{};
    std::array<int, 2> anMotors{};   // 1 up, 0 stopped, 2 down, 3 none of them
    std::array<int, 4> anRoutes{};   // HDMI input 1..5 shown on outputs #1..#4
    std::array<uint8_t, s_nLevels> abyLevels{}; // bit 7 = muted, bits 0..6 the volume
    std::array<uint16_t, 2> awLampHours{}; // projectors #1 and #2, as their queries reported
    bool bFactoryData = false;   // the controller holds factory-reset settings of the user
    bool bWebManagerLink = false; // the monitoring managers' links are up
    bool bTcpManagerLink = false;
    stADDRESSES addresses;
};

// Bytes 1..14 come from the live status copy, the rest from the status block.
stSTATE Decode(const stKORDEXCONFIG& config);

// Motor states of anMotors.
enum : int
{
    MOTOR_STOPPED = 0,
    MOTOR_UP = 1,
    MOTOR_DOWN = 2,
};
constexpr uint8_t s_byLevelMuted = StatusTable::s_byLevelMuted;
constexpr uint8_t s_byLevelMask = StatusTable::s_byLevelMask;
// The projector test codes whose answers the controller reports: the projector's power state
// and its lamp hours (the status report 0x81 that follows carries the hours).
constexpr uint8_t s_byQueryPower = KPROJ_QUERY_POWER;
constexpr uint8_t s_byQueryLamp = KPROJ_QUERY_LAMP;

// Short names for reports and metrics: "mode1".."mode5", "mic1", "mic2"; "stopped", "up",
// "down" (anything else "unknown").
const char* ChannelName(int nChannel);
const char* MotorName(int nMotorState);

// What the utility itself knows before the controller reports it. The record's lock is held by
// the caller.
// A volume just sent for channel 0..6 (bit 7 clear: the new volume also unmutes).
void StoreLevel(stKORDEXCONFIG& config, int nChannel, uint8_t byLevel);
// After new addressing was written, the addresses in use are unknown until the next report.
void ClearAddresses(stKORDEXCONFIG& config);

// The audio channel (0..6) of the current mode's source, or -1 when the mode index lies
// outside the five modes (the channel index would name a microphone).
int SourceChannel(const stSTATE& state);
} // namespace LiveStatus
