#include "protocol/LiveStatus.h"

namespace LiveStatus
{
stSTATE Decode(const stKORDEXCONFIG& config)
{
    const uint8_t* pLive = config.byLiveStatus;
    stSTATE state;
    state.bOn = (pLive[1] & 0x01) != 0;
    state.bPreset2 = (pLive[2] & 0x01) != 0;
    state.nMode = config.byStatus[2] >> 1 & 0x07;
    // The unnumbered group has its own power bit and shares cut and input with projector #1.
    const uint8_t abyGroup[s_nProjectors] = {pLive[3], pLive[3], pLive[6]};
    for (int p = 0; p < s_nProjectors; ++p)
    {
        stPROJECTOR& projector = state.aProjectors[size_t(p)];
        projector.bPower = p == 0 ? (pLive[1] & 0x02) != 0 : (abyGroup[p] & 0x01) != 0;
        projector.bCut = (abyGroup[p] & 0x02) != 0;
        projector.nInput = abyGroup[p] >> 2 & 0x03;
    }
    state.anMotors = {pLive[9] >> 4 & 0x03, pLive[9] >> 6 & 0x03};
    state.anRoutes = {pLive[11] & 0x0F, pLive[11] >> 4, pLive[12] & 0x0F, pLive[12] >> 4};
    for (size_t c = 0; c < state.abyLevels.size(); ++c)
        state.abyLevels[c] = config.byStatus[17 + c];
    state.awLampHours = {static_cast<uint16_t>(pLive[4] | pLive[5] << 8),
                         static_cast<uint16_t>(pLive[7] | pLive[8] << 8)};
    return state;
}

const char* ChannelName(int nChannel)
{
    static const char* const s_apszNames[7] = {"mode1", "mode2", "mode3", "mode4",
                                               "mode5", "mic1",  "mic2"};
    return nChannel >= 0 && nChannel < 7 ? s_apszNames[nChannel] : "unknown";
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
