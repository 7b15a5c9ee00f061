/*
 * Turns each controller request into a frame and hands it to the active link. A builder checks its
 * arguments where it has limits, then puts the command byte at offset 2 and the payload from
 * offset 3. Send completes the frame and either passes it to the link or holds it back behind a
 * merged write. Short requests share SendSimple, while reads and data blocks lay out their own
 * frames. Nothing here waits for the controller's answer, so a result of 1 does not mean that the
 * controller has carried out the request.
 */
#include "protocol/KordexFunc.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "protocol/ClockTime.h"
#include "protocol/KordexFuncFrames.h"
#include "protocol/LiveStatus.h"
#include "protocol/ProjectorSlots.h"

using KordexFuncFrames::BlockFrame;
using KordexFuncFrames::PutLe32;

// Command frames: one builder per request the controller understands.

int CKordexFunc::Send(int nMsg, uint8_t* pFrame, int nLength, uint32_t dwTimeoutMs)
{
    IKordexLink* pLink = ActiveLink();
    if (pLink == nullptr)
        return 0;
    // This has to come before m_mtxMerge is taken: MakeFrame takes the record's lock, and the
    // order is record first, merge second. The other way round could deadlock with a thread that
    // holds the record.
    MakeFrame(pFrame, nLength);
    std::lock_guard<std::mutex> lock(m_mtxMerge);
    // Queued frames keep their order behind a merged write; a frame sent without an answer
    // watch was never ordered against the queue, and goes at once.
    if (m_pMergeLink == pLink && dwTimeoutMs != 0)
    {
        // The frame is copied because the caller's buffer is gone once the builder returns. The 1
        // returned here means held, not yet given to the link.
        m_dqHeld.push_back({nMsg, std::vector<uint8_t>(pFrame, pFrame + nLength), dwTimeoutMs, {}});
        return 1;
    }
    // The mutex is still held during this call, so no merged write can start between the test
    // above and the hand-over.
    return pLink->TxD(nMsg, nLength, pFrame, dwTimeoutMs);
}

int CKordexFunc::SendSimple(int nMsg, std::initializer_list<uint8_t> payload, uint32_t dwTimeoutMs)
{
    // The list's array lives until the caller's full expression ends, and the payload is copied
    // into the frame before that.
    return SendSimple(nMsg, std::span<const uint8_t>(payload.begin(), payload.size()), dwTimeoutMs);
}

int CKordexFunc::SendSimple(int nMsg, std::span<const uint8_t> payload, uint32_t dwTimeoutMs)
{
    uint8_t abyFrame[16];
    // The buffer leaves room for 11 payload bytes; a longer payload is refused, not cut.
    if (payload.size() + KordexFrame::s_nOverhead > sizeof abyFrame)
        return 0;
    const int nLength = static_cast<int>(payload.size()) + KordexFrame::s_nOverhead;
    // Offsets 0 and 1 and the last two bytes stay unset until Send completes the frame. Two
    // payload bytes make a length of 7: payload at 3 and 4, checksum at 5, end at 6.
    abyFrame[2] = CommandTable::RequestCode(nMsg);
    std::copy(payload.begin(), payload.end(), abyFrame + 3);
    return Send(nMsg, abyFrame, nLength, dwTimeoutMs);
}

int CKordexFunc::ReadBlock(uint32_t dwAddress, int nCount)
{
    // The count travels in 16 bits, so a larger one would be sent truncated.
    if (nCount <= 0 || nCount > 0xFFFF)
        return 0;
    // The register is being asked for again, so an answer equal to the last merged one is now a
    // real answer. Without this step it could be dropped as a duplicate.
    ForgetMergedAnswer(dwAddress, size_t(nCount));
    uint8_t abyFrame[11];
    abyFrame[2] = CommandTable::RequestCode(KMSG_READ);
    PutLe32(abyFrame + 3, dwAddress);
    // Low byte first: a count of 300 (0x012C) puts 2C at offset 7 and 01 at offset 8.
    abyFrame[7] = static_cast<uint8_t>(nCount);
    abyFrame[8] = static_cast<uint8_t>(nCount >> 8);
    return Send(KMSG_READ, abyFrame, sizeof(abyFrame), KTIMEOUT_DEFAULT);
}

int CKordexFunc::WriteBlock(uint32_t dwAddress, const uint8_t* pData, int nCount,
                            uint32_t dwTimeoutMs)
{
    if (nCount <= 0 || nCount > KordexFrame::s_nMaxWriteData || pData == nullptr)
        return 0;
    auto vFrame = BlockFrame(KMSG_WRITE, dwAddress, pData, nCount);
    return Send(KMSG_WRITE, vFrame.data(), static_cast<int>(vFrame.size()), dwTimeoutMs);
}

int CKordexFunc::FirmwareData(uint32_t dwAddress, const uint8_t* pData, int nCount)
{
    if (nCount <= 0 || nCount > KordexFrame::s_nMaxWriteData || pData == nullptr)
        return 0;
    auto vFrame = BlockFrame(KMSG_FW_DATA, dwAddress, pData, nCount);
    return Send(KMSG_FW_DATA, vFrame.data(), static_cast<int>(vFrame.size()), KTIMEOUT_DEFAULT);
}

int CKordexFunc::FirmwareEnd(uint32_t dwValue)
{
    // The value goes out low byte first: 0x11223344 is sent as 44 33 22 11.
    return SendSimple(KMSG_FW_END,
                      {static_cast<uint8_t>(dwValue), static_cast<uint8_t>(dwValue >> 8),
                       static_cast<uint8_t>(dwValue >> 16), static_cast<uint8_t>(dwValue >> 24)});
}

int CKordexFunc::SystemCommand(uint8_t byCode)
{
    return SendSimple(KMSG_SYSTEM, {byCode});
}

int CKordexFunc::RequestStatus()
{
    return SendSimple(KMSG_STATUS, {});
}

int CKordexFunc::RequestIdentity()
{
    return SendSimple(KMSG_IDENTITY, {});
}

int CKordexFunc::RequestClock()
{
    return SendSimple(KMSG_CLOCK_GET, {});
}

int CKordexFunc::SetClock(const stKORDEXCLOCK& clock)
{
    return SendSimple(KMSG_CLOCK_SET, ClockTime::ToBytes(clock));
}

stKORDEXCLOCK LocalClockNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm tmLocal{};
    // localtime_r fills the caller's own structure, so other threads converting times cannot
    // overwrite it as they could the shared one of localtime.
    localtime_r(&t, &tmLocal);
    stKORDEXCLOCK clock;
    clock.nYear = tmLocal.tm_year + 1900;
    // tm_mon counts from 0 and tm_year from 1900, hence the offsets; tm_wday already has 0 for
    // Sunday. The milliseconds keep their default of 0.
    clock.nMonth = tmLocal.tm_mon + 1;
    clock.nDay = tmLocal.tm_mday;
    clock.nDayOfWeek = tmLocal.tm_wday;
    clock.nHour = tmLocal.tm_hour;
    clock.nMinute = tmLocal.tm_min;
    // A leap second reads as 60; the controller counts 0..59.
    clock.nSecond = std::min(tmLocal.tm_sec, 59);
    return clock;
}

int CKordexFunc::SetClockNow()
{
    return SetClock(LocalClockNow());
}

int CKordexFunc::RtcEnable()
{
    // The enable code travels in the clock-set request in place of a time, filled up with zeros to
    // seven bytes.
    return SendSimple(KMSG_CLOCK_SET, {g_abyRtcEnableCode[0], g_abyRtcEnableCode[1],
                                       g_abyRtcEnableCode[2], 0, 0, 0, 0});
}

int CKordexFunc::RtcReset()
{
    return SendSimple(KMSG_CLOCK_SET, {0, 0, 0, 0, 0, 0, 0});
}

int CKordexFunc::Connect(bool bConnect)
{
    // A new session reads everything anyway: nothing of the last one may wait for it.
    if (bConnect)
        DropMerge();
    // A merge still pending would make Send hold the connect back, which is why it is dropped
    // first. A disconnect drops nothing and waits its turn behind the merge.
    return SendSimple(KMSG_CONNECT, {static_cast<uint8_t>(bConnect ? 1 : 0)});
}

int CKordexFunc::SystemPower(ESystemPower ePower)
{
    // The enumerators are the bytes sent, so changing their values changes the frame.
    return SendSimple(KMSG_POWER, {0x01, static_cast<uint8_t>(ePower)});
}

int CKordexFunc::MoveMotor(int nMotor, EMotorAction eAction, EMotorForm eForm)
{
    if (nMotor < 0 || nMotor > 1)
        return 0;
    // Each motor owns two bits of both bytes: motor #1 bits 0-1, motor #2 bits 2-3.
    const int nShift = 2 * nMotor;
    const int nOther = 2 * (1 - nMotor);
    const int nAction = static_cast<int>(eAction) << nShift;
    const uint8_t bySelect =
        static_cast<uint8_t>((eForm == EMotorForm::Pair ? 0x03 : 0x01) << nShift);
    // The shift binds tighter than the OR. Motor 1 going down in the Pair form has nShift 2 and
    // nOther 0: select is 0C, and action is 08 with 03 added, 0B.
    const uint8_t byAction =
        static_cast<uint8_t>(eForm == EMotorForm::Pair ? nAction | 0x03 << nOther : nAction);
    return SendSimple(KMSG_MOTOR, {bySelect, byAction});
}

int CKordexFunc::ProjectorCommand(uint8_t byTarget, uint8_t byCode)
{
    return SendSimple(KMSG_PROJECTOR, {byTarget, byCode});
}

namespace
{
// Checked before the cast to a byte, where -1 would turn into target 255. ProjectorCommand itself
// passes on whatever target it gets.
bool IsProjectorGroup(int nGroup)
{
    return nGroup >= 0 && nGroup <= 2;
}
} // namespace

int CKordexFunc::ProjectorPower(int nGroup, bool bOn)
{
    if (!IsProjectorGroup(nGroup))
        return 0;
    return ProjectorCommand(static_cast<uint8_t>(nGroup), bOn ? KPROJ_POWER_ON : KPROJ_POWER_OFF);
}

int CKordexFunc::ProjectorInput(int nGroup, int nInput)
{
    if (!IsProjectorGroup(nGroup) || nInput < 1 || nInput > 4)
        return 0;
    return ProjectorCommand(static_cast<uint8_t>(nGroup),
                            static_cast<uint8_t>(KPROJ_INPUT_BASE + nInput));
}

int CKordexFunc::ProjectorPicture(int nGroup, bool bCut)
{
    if (!IsProjectorGroup(nGroup))
        return 0;
    return ProjectorCommand(static_cast<uint8_t>(nGroup),
                            bCut ? KPROJ_PICTURE_CUT : KPROJ_PICTURE_SHOW);
}

int CKordexFunc::SelectMode(int nMode, EModeCode eCode)
{
    // Index 4 is therefore refused for Live but gives 0x14 for SoundSet.
    const int nModes = eCode == EModeCode::Live ? 4 : 5;
    if (nMode < 0 || nMode >= nModes)
        return 0;
    const int nBase = eCode == EModeCode::Live ? 0x00 : 0x10;
    return SendSimple(KMSG_MODE, {static_cast<uint8_t>(nBase + nMode), 0x00});
}

int CKordexFunc::SetAudioLevel(int nChannelIndex, uint8_t byLevel)
{
    // The index counts from 0 here, whereas SetAudioMute and GetAudioLevel count channels from 1
    // and use 0 for the current source.
    if (nChannelIndex < 0 || nChannelIndex > 6)
        return 0;
    return SendSimple(KMSG_AUDIO, {static_cast<uint8_t>(nChannelIndex), 0x00, byLevel});
}

int CKordexFunc::SetAudioMute(int nChannel, EMute eMute)
{
    int nResolved = nChannel;
    if (nChannel == 0)
    {
        auto lock = LockInfo();
        const stKORDEXCONFIG* pConfig = GetConfig();
        if (pConfig == nullptr)
            return 0;
        // Mode indexes 5..7 name no source: counted on, they would reach a microphone.
        const int nSource = LiveStatus::SourceChannel(LiveStatus::Decode(*pConfig));
        if (nSource < 0)
            return 0;
        // SourceChannel counts from 0, so its result is moved to the 1..7 numbering that the check
        // and GetAudioLevel below use.
        nResolved = nSource + 1;
    }
    if (nResolved < 1 || nResolved > 7)
        return 0;
    const uint8_t byLevel = GetAudioLevel(nResolved);
    // The cast drops the carry, which makes the addition a toggle: 0x05 becomes 0x85, and 0x85
    // becomes 0x105, cut to 0x05.
    uint8_t bySend = static_cast<uint8_t>(byLevel + 0x80);
    if (eMute == EMute::Mute)
        bySend = byLevel | 0x80;
    else if (eMute == EMute::Unmute)
        bySend = byLevel & 0x7F;
    return SetAudioLevel(nResolved - 1, bySend);
}

int CKordexFunc::ScreenSaverPreview()
{
    return SendSimple(KMSG_SAVER, {0x01});
}

namespace
{
// Operations of the infrared command 0x60.
constexpr uint8_t s_byIrLearn = 1;
constexpr uint8_t s_byIrClear = 2;
constexpr int s_nIrFunctions = 8;

uint8_t IrTarget(uint8_t byFunction, uint8_t byMask)
{
    // The function takes the high four bits and the output mask the low four: function 8 with mask
    // 0x0F gives 0x8F. Mask bits above the fourth are cut off so that they cannot change the
    // function.
    return static_cast<uint8_t>((byFunction << 4) | (byMask & 0x0F));
}
} // namespace

int CKordexFunc::IrLearn(uint8_t byFunction, uint8_t byMask)
{
    // The timeout of 0 also makes Send pass the frame straight to the link, even while a merged
    // write is pending.
    return SendSimple(KMSG_IR, {s_byIrLearn, IrTarget(byFunction, byMask)}, 0);
}

int CKordexFunc::IrClear(uint8_t byFunction, uint8_t byMask)
{
    return SendSimple(KMSG_IR, {s_byIrClear, IrTarget(byFunction, byMask)});
}

int CKordexFunc::IrClearAll()
{
    int nQueued = 0;
    // A clear that returns 0 does not stop the loop; the remaining functions are still tried, and
    // the sum shows how many were accepted.
    for (int f = 1; f <= s_nIrFunctions; ++f)
        nQueued += IrClear(static_cast<uint8_t>(f), 0x0F);
    return nQueued;
}

int CKordexFunc::IrTest(int nFunction)
{
    if (nFunction < 1 || nFunction > s_nIrFunctions)
        return 0;
    // The test goes out as an ordinary projector command to target 1, not through the infrared
    // command that learning and clearing use.
    return ProjectorCommand(1, ProjectorSlots::IrTestCode(nFunction));
}

int CKordexFunc::ExternalTest(int nPage, int nRow)
{
    // The page goes into the high four bits and the row, counted from 1, into the low four: page
    // 2, row 3 gives 0x24. Rows up to 14 stay within their four bits.
    return SendSimple(KMSG_EXTTEST, {static_cast<uint8_t>((nPage << 4) + nRow + 1)});
}

int CKordexFunc::HdmiRoute(uint8_t byOutput, uint8_t byInput)
{
    return SendSimple(KMSG_HDMI_ROUTE, {byOutput, byInput});
}
