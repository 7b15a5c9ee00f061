#include "protocol/LiveStatus.h"

#include <algorithm>

namespace LiveStatus
{
namespace
{
// Places in the live status copy.
constexpr int s_nLivePower = 1;      // bit 0 system on, bit 1 the unnumbered projector group
constexpr int s_nLivePreset = 2;     // bit 0 start preset #2
constexpr int s_nLiveGroup1 = 3;     // projector group bytes: bit 0 power, bit 1 picture cut,
constexpr int s_nLiveGroup2 = 6;     // bits 2-3 input
constexpr int s_anLiveLamp[2] = {4, 7}; // lamp hours of projectors #1 and #2, 16 bits
constexpr int s_nLiveMotors = 9;     // bits 4-5 motor #1, bits 6-7 motor #2
constexpr int s_nLiveRoutes = 11;    // two bytes, one input per nibble, outputs #1..#4
constexpr int s_nLiveFlags = 14;     // bit 1 factory data held
// Places in the status block.
constexpr int s_nStatusMode = 2;     // bits 1-3 the current mode
constexpr int s_nStatusLevels = 17;  // seven level bytes
constexpr int s_nStatusLinks = 24;   // bit 0 web manager, bit 1 TCP manager
constexpr int s_nStatusAddresses = 25; // five addresses of four bytes

std::array<uint8_t, 4> Address(const stKORDEXCONFIG& config, int nIndex)
{
    std::array<uint8_t, 4> aby{};
    for (size_t i = 0; i < aby.size(); ++i)
        aby[i] = config.byStatus[s_nStatusAddresses + 4 * nIndex + int(i)];
    return aby;
}
} // namespace

stSTATE Decode(const stKORDEXCONFIG& config)
{
    const uint8_t* pLive = config.byLiveStatus;
    stSTATE state;
    state.bOn = (pLive[s_nLivePower] & 0x01) != 0;
    state.bPreset2 = (pLive[s_nLivePreset] & 0x01) != 0;
    state.nMode = config.byStatus[s_nStatusMode] >> 1 & 0x07;
    // The unnumbered group has its own power bit and shares cut and input with projector #1.
    const uint8_t abyGroup[s_nProjectors] = {pLive[s_nLiveGroup1], pLive[s_nLiveGroup1],
                                             pLive[s_nLiveGroup2]};
    for (int p = 0; p < s_nProjectors; ++p)
    {
        stPROJECTOR& projector = state.aProjectors[size_t(p)];
        projector.bPower =
            p == 0 ? (pLive[s_nLivePower] & 0x02) != 0 : (abyGroup[p] & 0x01) != 0;
        projector.bCut = (abyGroup[p] & 0x02) != 0;
        projector.nInput = abyGroup[p] >> 2 & 0x03;
    }
    const uint8_t byMotors = pLive[s_nLiveMotors];
    state.anMotors = {byMotors >> 4 & 0x03, byMotors >> 6 & 0x03};
    const uint8_t* pRoutes = pLive + s_nLiveRoutes;
    state.anRoutes = {pRoutes[0] & 0x0F, pRoutes[0] >> 4, pRoutes[1] & 0x0F, pRoutes[1] >> 4};
    for (size_t c = 0; c < state.abyLevels.size(); ++c)
        state.abyLevels[c] = config.byStatus[s_nStatusLevels + c];
    for (size_t p = 0; p < state.awLampHours.size(); ++p)
        state.awLampHours[p] =
            uint16_t(pLive[s_anLiveLamp[p]] | pLive[s_anLiveLamp[p] + 1] << 8);
    state.bFactoryData = (pLive[s_nLiveFlags] & 0x02) != 0;
    state.bWebManagerLink = (config.byStatus[s_nStatusLinks] & 0x01) != 0;
    state.bTcpManagerLink = (config.byStatus[s_nStatusLinks] & 0x02) != 0;
    state.addresses = {Address(config, 0), Address(config, 1), Address(config, 2),
                       Address(config, 3), Address(config, 4)};
    return state;
}

void StoreLevel(stKORDEXCONFIG& config, int nChannel, uint8_t byLevel)
{
    if (nChannel >= 0 && nChannel < s_nLevels)
        config.byStatus[s_nStatusLevels + nChannel] = byLevel;
}

void ClearAddresses(stKORDEXCONFIG& config)
{
    std::fill_n(config.byStatus + s_nStatusAddresses, 5 * 4, uint8_t(0));
}

const char* ChannelName(int nChannel)
{
    static const char* const s_apszNames[s_nLevels] = {"mode1", "mode2", "mode3", "mode4",
                                                       "mode5", "mic1",  "mic2"};
    return nChannel >= 0 && nChannel < s_nLevels ? s_apszNames[nChannel] : "unknown";
}

const char* MotorName(int nMotorState)
{
    switch (nMotorState)
    {
    case MOTOR_STOPPED:
        return "stopped";
    case MOTOR_UP:
        return "up";
    case MOTOR_DOWN:
        return "down";
    default:
        return "unknown";
    }
}

int SourceChannel(const stSTATE& state)
{
    return state.nMode <= 4 ? state.nMode : -1;
}
} // namespace LiveStatus
