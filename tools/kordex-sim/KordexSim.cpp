/*
 * Simulates a controller by passing frames between its UDP and pty links and a device model, with
 * faults applied on the way. A received frame gets its fate in OnFrame, is served by the device,
 * logged, and its answers go through SendFrame (tampering) and SendFrameFaults (loss, copies,
 * delay, splitting) to the link's Reply. Injected frames enter at SendToLinks, which sends them on
 * each running link. m_mtxLog guards the log and the statistics, and m_cvLog wakes those waiting
 * on them; the drop rule and the tamper function have a mutex each. Many of the remaining methods
 * pass straight through to the device.
 */
#include "tools/kordex-sim/KordexSim.h"

#include <cstdio>
#include <cstring>

#include "common/AtomicFile.h"
#include "common/DebugTrace.h"
#include "protocol/FrameDecode.h"
#include "protocol/ConfigFile.h"
#include "protocol/KordexFrame.h"
#include "protocol/LumorFrame.h"
#include "tools/kordex-sim/SimLinks.h"

using SteadyClock = std::chrono::steady_clock;

namespace
{
// Pieces of a split answer follow each other at this distance.
constexpr auto s_tpPieceGap = std::chrono::milliseconds(5);

// Any link number other than SIMLINK_PTY is shown as udp.
const char* LinkName(int nLink)
{
    return nLink == SIMLINK_PTY ? "pty" : "udp";
}
} // namespace

CKordexSim::CKordexSim(const stSIMOPTIONS& stOptions)
    : m_stOptions(stOptions),
      m_device(stDEVFACTORY{SimFactory::Registers(), SimFactory::Status()}, stOptions.pTime),
      m_faults(stOptions.nSeed)
{
    // The device and the faults are set up before the links are created, so no link can deliver a
    // frame to a half-configured device.
    m_device.SetIdentity(stOptions.stIdent);
    m_device.SetMotorTimeScale(stOptions.dMotorTimeScale);
    m_faults.Set(stOptions.stFaults);
    m_device.SetIrLearn(stOptions.stIrLearn);
    if (stOptions.bClockUnset)
        m_device.SetClockUnset();
    m_pUdp = std::make_unique<CSimUdp>(*this);
    m_pPty = std::make_unique<CSimPty>(*this);
}

CKordexSim::~CKordexSim()
{
    // The links were given a reference to this object, so they are stopped while its members still
    // exist.
    Stop();
}

int CKordexSim::StartUdp(const std::string& strHost, int nPort, CSimUdpPool* pPool)
{
    return m_pUdp->Start(strHost, nPort, pPool);
}

std::string CKordexSim::StartPty(const std::string& strLinkPath)
{
    return m_pPty->Start(strLinkPath);
}

void CKordexSim::Stop()
{
    m_pUdp->Stop();
    m_pPty->Stop();
}

int CKordexSim::UdpPort() const
{
    return m_pUdp->Port();
}

std::string CKordexSim::PtyPath() const
{
    return m_pPty->Path();
}

// --- frames in and out ---

void CKordexSim::OnFrame(int nLink, bool bAgent, const uint8_t* pFrame, size_t nLength,
                         SteadyClock::time_point tpReady, const Reply& fnReply)
{
    // The fate is drawn once per arriving frame and covers its copies too: a lost frame is only
    // counted, never logged or served.
    const CSimFaults::stRXFATE fate = m_faults.OnReceive();
    {
        std::lock_guard<std::mutex> lock(m_mtxLog);
        if (fate.bLost)
        {
            ++m_stats.nRxLost;
            m_cvLog.notify_all();
            return;
        }
        if (fate.nCopies > 1)
            ++m_stats.nRxDup;
        if (fate.bCorrupt)
            ++m_stats.nRxCorrupt;
    }
    // Works on a copy, so corruption does not change the link's own buffer.
    std::vector<uint8_t> vFrame(pFrame, pFrame + nLength);
    if (fate.bCorrupt)
    {
        // An altered request is served only if it still passes its check (a flipped top bit
        // of a summed byte escapes the 7-bit checksum).
        m_faults.Corrupt(vFrame);
        // The check must return the full frame length to pass. A frame failing it gets no answer
        // and no log entry; it counts in nRxCorrupt but not in nRxFrames.
        const int nCheck = bAgent ? LumorFrame::CheckRequest(vFrame.data(), vFrame.size())
                                  : KordexFrame::CheckRequest(vFrame.data(), vFrame.size());
        if (nCheck != static_cast<int>(vFrame.size()))
            return;
    }
    if (Trace::IsEnabled())
    {
        char szHead[64];
        std::snprintf(szHead, sizeof(szHead), "kordex-sim %s rx [%.2X][%zu] >>", LinkName(nLink),
                      bAgent ? vFrame[1] : vFrame[2], vFrame.size());
        FrameDecode::TraceFrame(szHead, vFrame.data(), int(vFrame.size()));
    }
    for (int nCopy = 0; nCopy < fate.nCopies; ++nCopy)
    {
        // Only Serve fills this in; an agent request leaves it at its defaults. It is fresh for
        // each copy, so one copy's delay or firmware event does not carry over to the next.
        stDEVEVENT stEvent;
        const auto vAnswers =
            bAgent ? m_device.HandleAgent(vFrame.data(), vFrame.size())
                   : m_fwFaults.Serve(m_device, vFrame.data(), vFrame.size(), &stEvent);
        if (stEvent.bFirmwareComplete)
            WriteFirmwareOut();
        // Logged once its effect is in place and before its answer leaves, so that a test that
        // saw the frame in the log, or its answer, also sees what it did.
        {
            std::lock_guard<std::mutex> lock(m_mtxLog);
            // Counts and logs each copy: a frame duplicated once adds 2 to nRxFrames and two log
            // entries, but only 1 to nRxDup.
            ++m_stats.nRxFrames;
            m_log.push_back({nLink, bAgent, vFrame});
            // Drops the oldest entries first. A limit of 0 leaves the log empty.
            while (m_log.size() > m_stOptions.nLogLimit)
                m_log.pop_front();
        }
        m_cvLog.notify_all();
        // TakeDrop uses up one of the rule's times, so it stands last: agent frames and frames
        // without an answer must not consume it. The device has already carried out the request;
        // only the answers, and the live reports after them, are withheld.
        if (!bAgent && !vAnswers.empty() && TakeDrop(vFrame))
        {
            std::lock_guard<std::mutex> lock(m_mtxLog);
            m_stats.nTxDropped += vAnswers.size();
            m_cvLog.notify_all();
            continue;
        }
        // The device's own delay is counted from tpReady, and the answers and live reports of this
        // copy share the result. Any fault delay is added later, per frame.
        const auto tpAnswer = tpReady + std::chrono::milliseconds(stEvent.dwDelayMs);
        for (const auto& vAnswer : vAnswers)
            SendFrame(vAnswer, tpAnswer, fnReply);
        if (m_stOptions.bLiveReports && !bAgent && !vAnswers.empty())
            for (const auto& vReport : m_device.LiveReports(vFrame[2]))
                SendFrame(vReport, tpAnswer, fnReply);
    }
}

// Returns true when the rule matches, and then uses up one of its times. With nTimes 2, the first
// two matching frames lose their answers and the third is answered.
bool CKordexSim::TakeDrop(const std::vector<uint8_t>& vFrame)
{
    std::lock_guard<std::mutex> lock(m_mtxDrop);
    if (m_stDrop.nTimes <= 0 || vFrame.size() < 5 || vFrame[2] != m_stDrop.byCommand)
        return false;
    // A negative nAddress matches any address.
    if (m_stDrop.nAddress >= 0)
    {
        // Reads, writes and firmware blocks carry their address first, little-endian.
        if (vFrame.size() < 3 + 4 + 2)
            return false;
        // Bytes 10 20 00 00 (hex) give address 0x2010. The top byte is widened before its shift,
        // since shifting it by 24 as an int could overflow into the sign.
        const uint32_t dwAddress = static_cast<uint32_t>(vFrame[3] | vFrame[4] << 8 |
                                                         vFrame[5] << 16) |
                                   static_cast<uint32_t>(vFrame[6]) << 24;
        if (dwAddress != m_stDrop.nAddress)
            return false;
    }
    --m_stDrop.nTimes;
    return true;
}

void CKordexSim::SetDrop(const stSIMDROP& stDrop)
{
    // Replaces the whole rule, including the times still left from the previous one.
    std::lock_guard<std::mutex> lock(m_mtxDrop);
    m_stDrop = stDrop;
}

stSIMDROP CKordexSim::DropRule() const
{
    std::lock_guard<std::mutex> lock(m_mtxDrop);
    // nTimes in the copy is what remains, not the number first set.
    return m_stDrop;
}

void CKordexSim::SetProjectorReply(int nProjector, int nQuery,
                                   std::optional<std::vector<uint8_t>> vReply)
{
    m_device.SetProjectorReply(nProjector, nQuery, std::move(vReply));
}

void CKordexSim::SetLampHours(int nProjector, uint16_t wHours)
{
    // Any other projector number changes nothing and sends nothing.
    if (nProjector != 1 && nProjector != 2)
        return;
    // Stored before the frame goes out, so a client that reacts to it by asking already gets the
    // new hours.
    m_device.SetLampHours(nProjector, wHours);
    InjectUnsolicited(0x81);
}

uint16_t CKordexSim::LampHours(int nProjector) const
{
    return m_device.LampHours(nProjector);
}

void CKordexSim::SetIrLearn(const stDEVIRLEARN& stIrLearn)
{
    m_device.SetIrLearn(stIrLearn);
}

stDEVIRLEARN CKordexSim::IrLearn() const
{
    return m_device.IrLearn();
}

void CKordexSim::SendFrame(const std::vector<uint8_t>& vFrame, SteadyClock::time_point tpReady,
                           const Reply& fnReply)
{
    // Traces the frame as the device built it, before tampering or faults change it.
    if (Trace::IsEnabled())
    {
        char szHead[64];
        std::snprintf(szHead, sizeof(szHead), "kordex-sim tx [%.2X][%zu] >>",
                      vFrame.size() > 2 ? vFrame[2] : 0, vFrame.size());
        FrameDecode::TraceFrame(szHead, vFrame.data(), int(vFrame.size()));
    }
    std::vector<uint8_t> vTampered;
    {
        // The tamper function runs with m_mtxTamper held, so it must not call SetTamper or send a
        // frame through this object: the mutex is not recursive. It edits a copy, so the caller's
        // frame stays as it was.
        std::lock_guard<std::mutex> lock(m_mtxTamper);
        if (m_fnTamper)
        {
            vTampered = vFrame;
            m_fnTamper(vTampered);
        }
    }
    // A tamper function that empties the frame does not suppress it: the original is sent instead.
    if (!vTampered.empty() && vTampered != vFrame)
    {
        SendFrameFaults(vTampered, tpReady, fnReply);
        return;
    }
    SendFrameFaults(vFrame, tpReady, fnReply);
}

void CKordexSim::SetTamper(Tamper fnTamper)
{
    std::lock_guard<std::mutex> lock(m_mtxTamper);
    m_fnTamper = std::move(fnTamper);
}

void CKordexSim::SendFrameFaults(const std::vector<uint8_t>& vFrame,
                                 SteadyClock::time_point tpReady, const Reply& fnReply)
{
    // Drawn for the frame as it is after tampering, so the piece sizes fit the length really sent.
    const CSimFaults::stTXFATE fate = m_faults.OnSend(vFrame.size());
    {
        std::lock_guard<std::mutex> lock(m_mtxLog);
        if (fate.bLost)
        {
            ++m_stats.nTxLost;
            m_cvLog.notify_all();
            return;
        }
        // Counts copies here but frames below: one duplicated frame adds 2 to nTxFrames and 1 to
        // nTxDup. The lock ends before fnReply is called, because CountOverflow takes the same
        // mutex.
        m_stats.nTxFrames += static_cast<uint64_t>(fate.nCopies);
        if (fate.nCopies > 1)
            ++m_stats.nTxDup;
        if (fate.bCorrupt)
            ++m_stats.nTxCorrupt;
        if (!fate.vPieces.empty())
            ++m_stats.nTxSplit;
    }
    m_cvLog.notify_all();
    // A tpReady already past is replaced by the present, so a fault delay of 20 ms is a real 20 ms
    // from now.
    SteadyClock::time_point tpDue =
        std::max(tpReady, SteadyClock::now()) + std::chrono::milliseconds(fate.dwDelayMs);
    for (int nCopy = 0; nCopy < fate.nCopies; ++nCopy)
    {
        std::vector<uint8_t> vOut = vFrame;
        // Only the first copy is altered; a duplicate still arrives intact.
        if (fate.bCorrupt && nCopy == 0)
            m_faults.Corrupt(vOut);
        if (fate.vPieces.empty())
        {
            fnReply(std::move(vOut), tpDue);
            continue;
        }
        // Pieces of 3 and 5 bytes from an 8-byte frame start at offsets 0 and 3 and are due at T
        // and T + 5 ms. tpDue is not reset between copies, so a second copy starts at T + 10 ms.
        // The sizes must add up to the frame's length, or bytes would be left out or read past the
        // end.
        size_t nPos = 0;
        for (size_t nPiece : fate.vPieces)
        {
            fnReply(std::vector<uint8_t>(vOut.begin() + static_cast<ptrdiff_t>(nPos),
                                         vOut.begin() + static_cast<ptrdiff_t>(nPos + nPiece)),
                    tpDue);
            nPos += nPiece;
            tpDue += s_tpPieceGap;
        }
    }
}

// Returns how many links took the frame. With bFaults each link gets its own SendFrame call and so
// its own fate: the frame can be lost on one and arrive on the other. Without it the bytes skip
// tracing, tampering, faults and the transmit counters.
int CKordexSim::SendToLinks(const std::vector<uint8_t>& vFrame, bool bFaults)
{
    int nLinks = 0;
    const SteadyClock::time_point tpNow = SteadyClock::now();
    if (m_pUdp->Port() >= 0)
    {
        // SendToClient stands before the || so that it runs for each piece; the other way round,
        // the first success would stop the rest from being sent. If the faults lose the frame, it
        // is never called and UDP does not count.
        bool bSent = false;
        const Reply fnUdp = [&](std::vector<uint8_t>&& vBytes, SteadyClock::time_point tpDue)
        { bSent = m_pUdp->SendToClient(std::move(vBytes), tpDue) || bSent; };
        if (bFaults)
            SendFrame(vFrame, tpNow, fnUdp);
        else
            fnUdp(std::vector<uint8_t>(vFrame), tpNow);
        nLinks += bSent ? 1 : 0;
    }
    if (m_pPty->IsRunning())
    {
        const Reply fnPty = [&](std::vector<uint8_t>&& vBytes, SteadyClock::time_point tpDue)
        { m_pPty->Send(std::move(vBytes), tpDue); };
        if (bFaults)
            SendFrame(vFrame, tpNow, fnPty);
        else
            fnPty(std::vector<uint8_t>(vFrame), tpNow);
        // The pty counts whenever it is running, even if the faults lost the frame.
        ++nLinks;
    }
    return nLinks;
}

int CKordexSim::InjectUnsolicited(uint8_t byCode, const std::vector<uint8_t>& vPayload)
{
    std::vector<uint8_t> vFrame;
    // Without a payload the device supplies the report from its state. If it has none for this
    // code, a frame with an empty payload is built; a payload given by the caller is used as it
    // is.
    if (vPayload.empty())
        vFrame = m_device.StatusReport(byCode);
    if (vFrame.empty())
        vFrame = KordexFrame::Build(byCode, vPayload);
    return SendToLinks(vFrame, true);
}

int CKordexSim::InjectPortData(uint8_t byPort, const std::vector<uint8_t>& vData)
{
    return SendToLinks(CKordexDevice::PortData(byPort, vData), true);
}

int CKordexSim::InjectRaw(const std::vector<uint8_t>& vBytes)
{
    // Sends the bytes exactly as given, so a test can deliver broken or partial frames.
    return vBytes.empty() ? 0 : SendToLinks(vBytes, false);
}

void CKordexSim::WriteFirmwareOut()
{
    if (m_stOptions.strFirmwareOut.empty())
        return;
    const std::vector<uint8_t> vImage = m_device.FirmwareImage();
    // The view points into vImage without copying, so the image must stay alive until the write is
    // done.
    const std::string_view data(reinterpret_cast<const char*>(vImage.data()), vImage.size());
    // A failed write is only reported on stderr; the client still gets its answer to the last
    // block.
    if (!AtomicFile::Write(m_stOptions.strFirmwareOut, data))
        std::fprintf(stderr, "kordex-sim: cannot write firmware image to %s\n",
                     m_stOptions.strFirmwareOut.c_str());
}

// The conditional picks the counter itself, not its value, so the bytes are added to exactly one
// of the two fields.
void CKordexSim::CountDiscarded(uint64_t nBytes, bool bWrongBaud)
{
    std::lock_guard<std::mutex> lock(m_mtxLog);
    (bWrongBaud ? m_stats.nRxWrongBaud : m_stats.nRxDiscarded) += nBytes;
}

void CKordexSim::CountOverflow(uint64_t nBytes)
{
    std::lock_guard<std::mutex> lock(m_mtxLog);
    m_stats.nTxOverflow += nBytes;
}

// --- the log ---

std::vector<stSIMFRAME> CKordexSim::ReceivedFrames() const
{
    std::lock_guard<std::mutex> lock(m_mtxLog);
    return std::vector<stSIMFRAME>(m_log.begin(), m_log.end());
}

std::vector<uint8_t> CKordexSim::ReceivedCommands() const
{
    std::lock_guard<std::mutex> lock(m_mtxLog);
    std::vector<uint8_t> v;
    // Skips agent frames, whose command byte sits elsewhere in the frame.
    for (const stSIMFRAME& st : m_log)
        if (!st.bAgent)
            v.push_back(st.Command());
    return v;
}

void CKordexSim::ClearLog()
{
    // Leaves the statistics alone: nRxFrames keeps counting from before, while WaitForCommand
    // starts again from zero.
    std::lock_guard<std::mutex> lock(m_mtxLog);
    m_log.clear();
}

// Checks the present log first, so a frame that came before the call also counts. fnDone runs with
// m_mtxLog held and must use the copy it is given; calling ReceivedFrames or Stats from it would
// deadlock.
bool CKordexSim::WaitForLog(const std::function<bool(const std::vector<stSIMFRAME>&)>& fnDone,
                            std::chrono::milliseconds timeout) const
{
    // A fixed end time, so that repeated wake-ups by other frames do not prolong the wait.
    const SteadyClock::time_point tpEnd = SteadyClock::now() + timeout;
    std::unique_lock<std::mutex> lock(m_mtxLog);
    for (;;)
    {
        if (fnDone(std::vector<stSIMFRAME>(m_log.begin(), m_log.end())))
            return true;
        // The last check after the timeout catches a frame logged just as the time ran out.
        if (m_cvLog.wait_until(lock, tpEnd) == std::cv_status::timeout)
            return fnDone(std::vector<stSIMFRAME>(m_log.begin(), m_log.end()));
    }
}

bool CKordexSim::WaitForCommand(uint8_t byCommand, size_t nCount,
                                std::chrono::milliseconds timeout) const
{
    // Counts over the log as it stands, not from the time of the call; call ClearLog first to wait
    // for new frames only. An nCount above nLogLimit can never be reached, and 0 succeeds at once.
    return WaitForLog(
        [&](const std::vector<stSIMFRAME>& vLog)
        {
            size_t n = 0;
            for (const stSIMFRAME& st : vLog)
                n += !st.bAgent && st.Command() == byCommand ? 1 : 0;
            return n >= nCount;
        },
        timeout);
}

bool CKordexSim::WaitForStats(const std::function<bool(const stSIMSTATS&)>& fnDone,
                              std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mtxLog);
    // fnDone sees the live counters under m_mtxLog, so it must not call back into methods that
    // take that lock.
    return m_cvLog.wait_for(lock, timeout, [&] { return fnDone(m_stats); });
}

stSIMSTATS CKordexSim::Stats() const
{
    std::lock_guard<std::mutex> lock(m_mtxLog);
    return m_stats;
}

// --- state ---

int CKordexSim::LoadState(const std::string& strPath)
{
    return m_device.LoadFile(strPath);
}

int CKordexSim::DumpState(const std::string& strPath) const
{
    return m_device.WriteFile(strPath);
}

// --- plain accessors ---

stDEVIDENT CKordexSim::Identity() const
{
    return m_device.Identity();
}
void CKordexSim::SetIdentity(const stDEVIDENT& stIdent)
{
    m_device.SetIdentity(stIdent);
}

CKordexDevice::stMOTORSTATE CKordexSim::MotorState(int nMotor) const
{
    return m_device.MotorState(nMotor);
}

std::vector<uint8_t> CKordexSim::ReadRegisters(uint32_t dwAddress, size_t nCount) const
{
    return m_device.ReadRegisters(dwAddress, nCount);
}

bool CKordexSim::WriteRegisters(uint32_t dwAddress, const std::vector<uint8_t>& vData)
{
    // True only when the device reports as many bytes written as were given.
    return m_device.WriteRegisters(dwAddress, vData.data(), vData.size()) == vData.size();
}

SimFactory::RegisterSpace CKordexSim::Registers() const
{
    return m_device.Registers();
}
void CKordexSim::FactoryShipment()
{
    m_device.FactoryShipment();
}
const SimFactory::RegisterSpace& CKordexSim::FactoryRegisters()
{
    // Refers to the factory table itself and not to this device's registers, which Registers
    // returns as a copy.
    return SimFactory::Registers();
}
std::array<uint8_t, 48> CKordexSim::Status() const
{
    return m_device.Status();
}
uint8_t CKordexSim::StatusTail() const
{
    return m_device.StatusTail();
}
bool CKordexSim::SetStatusByte(int nIndex, uint8_t byValue)
{
    return m_device.SetStatusByte(nIndex, byValue);
}
bool CKordexSim::HasUserFactoryData() const
{
    return m_device.HasUserFactoryData();
}
uint8_t CKordexSim::PowerRequest() const
{
    return m_device.PowerRequest();
}
void CKordexSim::SetPowerRequest(uint8_t byValue)
{
    m_device.SetPowerRequest(byValue);
}
void CKordexSim::SetClockUnset()
{
    m_device.SetClockUnset();
}
bool CKordexSim::SetClock(const stKORDEXCLOCK& clock)
{
    return m_device.SetClock(clock);
}
void CKordexSim::SetClockNow()
{
    m_device.SetClockNow();
}
bool CKordexSim::ClockIsSet() const
{
    return m_device.ClockIsSet();
}
stKORDEXCLOCK CKordexSim::Clock() const
{
    return m_device.Clock();
}
std::vector<uint8_t> CKordexSim::FirmwareImage() const
{
    return m_device.FirmwareImage();
}
int CKordexSim::FirmwareImages() const
{
    return m_device.FirmwareImages();
}
int CKordexSim::ShutdownNotices() const
{
    return m_device.ShutdownNotices();
}
int CKordexSim::LastShutdownSeconds() const
{
    return m_device.LastShutdownSeconds();
}
void CKordexSim::SetFaults(const stSIMFAULTS& stFaults)
{
    // A frame whose fate is already drawn keeps it; the new settings apply from the next draw.
    m_faults.Set(stFaults);
}
stSIMFAULTS CKordexSim::Faults() const
{
    return m_faults.Get();
}

std::vector<stDEVEXTTEST> CKordexSim::ExternalTests() const
{
    return m_device.ExternalTests();
}
