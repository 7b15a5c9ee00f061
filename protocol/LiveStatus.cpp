#include "protocol/LiveStatus.h"

#include <algorithm>

#include "protocol/StatusTable.h"

namespace LiveStatus
{
namespace
{
using StatusTable::EStatus;
using Bytes = std::array<uint8_t, StatusTable::s_nBytes>;

// The status block as the record keeps it, and the same with the live status copy in its first
// bytes: the live copy is what the status report 0x81 last gave.
Bytes Block(const stKORDEXCONFIG& config)
{
    Bytes aby{};
    std::copy_n(config.byStatus, aby.size(), aby.begin());
    return aby;
}
Bytes Live(const stKORDEXCONFIG& config)
{
    Bytes aby = Block(config);
    std::copy_n(config.byLiveStatus, StatusTable::s_nLiveBytes, aby.begin());
    return aby;
}

std::array<uint8_t, 4> Address(const Bytes& block, EStatus eId)
{
    std::array<uint8_t, 4> aby{};
    const auto bytes = StatusTable::Bytes(block, eId);
    std::copy(bytes.begin(), bytes.end(), aby.begin());
    return aby;
}
} // namespace

stSTATE Decode(const stKORDEXCONFIG& config)
{
    const Bytes live = Live(config);
    const Bytes block = Block(config);
    auto Flag = [&live](EStatus eId) { return StatusTable::Get(live, eId) != 0; };
    stSTATE state;
    state.bOn = Flag(EStatus::Power);
    state.bPreset2 = Flag(EStatus::Preset2);
    // The mode as the status block holds it, which the level getter reads as well.
    state.nMode = static_cast<int>(StatusTable::Get(block, EStatus::Mode));
    // The unnumbered group has its own power bit and shares cut and input with projector #1.
    for (int p = 0; p < s_nProjectors; ++p)
    {
        stPROJECTOR& projector = state.aProjectors[size_t(p)];
        const int nShared = p == 0 ? 1 : p;
        projector.bPower = Flag(p == 0 ? EStatus::GroupPower : StatusTable::ProjectorPower(p));
        projector.bCut = Flag(StatusTable::ProjectorCut(nShared));
        projector.nInput =
            static_cast<int>(StatusTable::Get(live, StatusTable::ProjectorInput(nShared)));
    }
    for (int m = 0; m < 2; ++m)
        state.anMotors[size_t(m)] = static_cast<int>(StatusTable::Get(live, StatusTable::Motor(m)));
    for (int o = 0; o < 4; ++o)
        state.anRoutes[size_t(o)] = static_cast<int>(StatusTable::Get(live, StatusTable::Route(o)));
    for (int c = 0; c < s_nLevels; ++c)
        state.abyLevels[size_t(c)] =
            static_cast<uint8_t>(StatusTable::Get(block, StatusTable::Level(c)));
    for (int p = 0; p < 2; ++p)
        state.awLampHours[size_t(p)] =
            static_cast<uint16_t>(StatusTable::Get(live, StatusTable::ProjectorLamp(p + 1)));
    state.bFactoryData = Flag(EStatus::FactoryData);
    state.bWebManagerLink = StatusTable::Get(block, EStatus::WebLink) != 0;
    state.bTcpManagerLink = StatusTable::Get(block, EStatus::TcpLink) != 0;
    state.addresses = {Address(block, EStatus::Ip), Address(block, EStatus::Gateway),
                       Address(block, EStatus::Mask), Address(block, EStatus::Dns1),
                       Address(block, EStatus::Dns2)};
    return state;
}

void StoreLevel(stKORDEXCONFIG& config, int nChannel, uint8_t byLevel)
{
    if (nChannel >= 0 && nChannel < s_nLevels)
        config.byStatus[StatusTable::Field(StatusTable::Level(nChannel)).byByte] = byLevel;
}

void ClearAddresses(stKORDEXCONFIG& config)
{
    for (EStatus eId : {EStatus::Ip, EStatus::Gateway, EStatus::Mask, EStatus::Dns1, EStatus::Dns2})
        StatusTable::Set(std::span<uint8_t, StatusTable::s_nBytes>(config.byStatus), eId, 0);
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
