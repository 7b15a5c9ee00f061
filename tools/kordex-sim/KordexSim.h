#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/FrameTap.h"
#include "protocol/KordexFunc.h"
#include "protocol/KordexDevice.h"
#include "tools/kordex-sim/SimFactory.h"
#include "tools/kordex-sim/SimFaults.h"
#include "tools/kordex-sim/SimFwFaults.h"

// Links the stand-in controller serves.
enum : int
{
    SIMLINK_UDP = 0,
    SIMLINK_PTY = 1,
};

struct stSIMOPTIONS
{
    stDEVIDENT stIdent;   // name, firmware version, HDMI model, four extra bytes
    stSIMFAULTS stFaults; // none by default
    uint64_t nSeed = 1;   // fault decisions are reproducible for a seed
    // Pseudo-terminal: output (and the reading of requests) paced to the wire time of this
    // baud rate at 10 bits per byte; 0 = as fast as the system goes.
    int nBaud = 0;
    // Pseudo-terminal: answer nothing unless the client opened the port at this rate; 0 = any.
    int nOnlyBaud = 0;
    bool bClockUnset = false;   // the clock answers with the "never set" markers
    // Motor travel times run this many times as long (0.01: a 7 s travel takes 70 ms).
    double dMotorTimeScale = 1.0;
    // The time the motors and the clock run on; none = the steady clock. A test that must see
    // a motor running holds a clock of its own and moves it on.
    std::shared_ptr<const IDeviceClock> pTime;
    size_t nMaxDatagram = 2048; // longer answers go out in several datagrams
    uint32_t dwResyncMs = 200;  // a partial frame with no new bytes for this long is dropped
    std::string strFirmwareOut; // every complete firmware image is written here
    size_t nLogLimit = 100000;  // received frames kept in the log (oldest dropped)
    // After a live command (power, motor, projector, mode, HDMI route, audio level) the unit
    // reports its changed status on its own (0x81, 0x83), behind the command's answer.
    bool bLiveReports = false;
    stDEVIRLEARN stIrLearn;     // learns at once by default
};

// A deliberate loss for tests: the answers to the next nTimes requests with this command byte
// (and, when nAddress is set, this register address: reads, writes, firmware blocks) are not
// sent. The request itself takes effect.
struct stSIMDROP
{
    uint8_t byCommand = 0;
    int64_t nAddress = -1; // -1 = any request with the command byte
    int nTimes = 0;        // 0 = nothing is dropped
};

// One received frame as it reached the controller (after the receive faults).
struct stSIMFRAME
{
    int nLink = SIMLINK_UDP;
    bool bAgent = false; // an agent frame (FC ... FD) rather than a controller request
    std::vector<uint8_t> vFrame;
    uint8_t Command() const { return vFrame.size() > 2 ? vFrame[bAgent ? 1 : 2] : 0; }
};

struct stSIMSTATS
{
    uint64_t nRxFrames = 0;    // frames handled
    uint64_t nRxLost = 0;      // dropped by the loss fault
    uint64_t nRxDup = 0;       // handled twice by the duplicate fault
    uint64_t nRxCorrupt = 0;   // altered by the corrupt fault (most then fail their check)
    uint64_t nRxDiscarded = 0; // bytes skipped while looking for a frame
    uint64_t nRxWrongBaud = 0; // bytes ignored because the port ran at another rate
    uint64_t nTxFrames = 0;    // frames sent (each copy counts)
    uint64_t nTxLost = 0;
    uint64_t nTxDup = 0;
    uint64_t nTxCorrupt = 0;
    uint64_t nTxSplit = 0;
    uint64_t nTxOverflow = 0; // pseudo-terminal bytes dropped because nobody read them
    uint64_t nTxDropped = 0;  // answers withheld by the drop rule
};

class CSimUdp;
class CSimUdpPool;
class CSimPty;

// The stand-in controller: the frames of the controller link over UDP and a pseudo-terminal,
// and the agent frames on the same UDP socket. Each link serves on its own threads; every
// accessor may be called from any thread while it runs.
//
// Typical test use:
//   CKordexSim sim;
//   const int nPort = sim.StartUdp("127.0.0.1", 0);
//   ... connect to 127.0.0.1:nPort, then check sim.ReadRegisters(0x0400, 5) ...
//
// Answers go only to the sender of each datagram; the simulator never broadcasts.
// Agent polls (0x11) are answered only when they name this controller's hardware address
// (registers 0x0020..0x0025), as a controller on a shared network must; the search request is
// answered with that address and the wake-on-LAN address of registers 0x0052..0x0057.
class CKordexSim
{
public:
    explicit CKordexSim(const stSIMOPTIONS& stOptions = stSIMOPTIONS());
    ~CKordexSim();
    CKordexSim(const CKordexSim&) = delete;
    CKordexSim& operator=(const CKordexSim&) = delete;

    // Binds a UDP socket (IPv4 address or host name; port 0 picks a free one) and serves it on
    // its own threads, or on those of a pool that serves many units. Returns the bound port,
    // or -1.
    int StartUdp(const std::string& strHost = "127.0.0.1", int nPort = 0,
                 CSimUdpPool* pPool = nullptr);
    // Creates a pseudo-terminal in raw mode and serves it. With a link path, also makes a
    // symbolic link there (an existing symbolic link is replaced, any other file is refused).
    // Returns the terminal's path, or "" on failure.
    std::string StartPty(const std::string& strLinkPath = "");
    // Stops every link and waits for its threads; removes the symbolic link.
    void Stop();
    int UdpPort() const;
    std::string PtyPath() const;

    // --- identity and register space ---
    stDEVIDENT Identity() const;
    void SetIdentity(const stDEVIDENT& stIdent);
    std::vector<uint8_t> ReadRegisters(uint32_t dwAddress, size_t nCount) const;
    // Returns false when any byte lies outside 0x0000..0x37FF (the others are stored).
    bool WriteRegisters(uint32_t dwAddress, const std::vector<uint8_t>& vData);
    SimFactory::RegisterSpace Registers() const;
    void FactoryShipment();
    // Register contents of a new unit.
    static const SimFactory::RegisterSpace& FactoryRegisters();

    // The configuration file: loads the records of a file over the current registers (no
    // controller-name check), or writes the registers as this controller's export file.
    // ConfigFile result codes (1 = done).
    int LoadState(const std::string& strPath);
    int DumpState(const std::string& strPath) const;

    // --- live state ---
    std::array<uint8_t, 48> Status() const;
    uint8_t StatusTail() const;
    bool SetStatusByte(int nIndex, uint8_t byValue); // 0..47, 48 = tail
    // Motor nMotor (0 or 1): running up (1), down (2) or stopped (0), and its position.
    CKordexDevice::stMOTORSTATE MotorState(int nMotor) const;
    bool HasUserFactoryData() const;
    uint8_t PowerRequest() const;
    void SetPowerRequest(uint8_t byValue);
    void SetClockUnset();
    bool SetClock(const stKORDEXCLOCK& clock);
    void SetClockNow();
    bool ClockIsSet() const;
    stKORDEXCLOCK Clock() const;

    // --- what reached the controller ---
    std::vector<stSIMFRAME> ReceivedFrames() const;
    // Command bytes of the controller requests, in order of arrival.
    std::vector<uint8_t> ReceivedCommands() const;
    void ClearLog();
    // Waits until the log satisfies the predicate (checked on every new frame). A frame is in the
    // log once its effect on the registers and status is in place, before its answer is sent.
    bool WaitForLog(const std::function<bool(const std::vector<stSIMFRAME>&)>& fnDone,
                    std::chrono::milliseconds timeout) const;
    // Waits until nCount controller requests with this command byte have arrived in all.
    bool WaitForCommand(uint8_t byCommand, size_t nCount, std::chrono::milliseconds timeout) const;
    // Waits until the counters satisfy the predicate (checked whenever a frame was handled or an
    // answer was sent or dropped), e.g. until every answer has been decided on.
    bool WaitForStats(const std::function<bool(const stSIMSTATS&)>& fnDone,
                      std::chrono::milliseconds timeout) const;
    std::vector<uint8_t> FirmwareImage() const;
    int FirmwareImages() const;
    // The external protocol rows tested, with their bytes as the controller held them.
    std::vector<stDEVEXTTEST> ExternalTests() const;
    int ShutdownNotices() const;
    int LastShutdownSeconds() const; // -1 before the first notice
    stSIMSTATS Stats() const;

    // --- frames on the controller's own initiative ---
    // Sends a frame with this response code and payload to the pseudo-terminal and to the last
    // UDP client. For 0x81, 0x83 and 0x84 an empty payload means "from the live status".
    // Returns the number of links it went to.
    int InjectUnsolicited(uint8_t byCode, const std::vector<uint8_t>& vPayload = {});
    // Data forwarded from one of the controller's serial ports (answer 0xB0).
    int InjectPortData(uint8_t byPort, const std::vector<uint8_t>& vData);
    // Raw bytes, unframed (garbage for the client's parser).
    int InjectRaw(const std::vector<uint8_t>& vBytes);

    // --- projectors and infrared (see CKordexDevice) ---
    void SetProjectorReply(int nProjector, int nQuery, std::optional<std::vector<uint8_t>> vReply);
    // Sets the lamp hours of projector 1 or 2 and reports them with a status push 0x81.
    void SetLampHours(int nProjector, uint16_t wHours);
    uint16_t LampHours(int nProjector) const;
    void SetIrLearn(const stDEVIRLEARN& stIrLearn);
    stDEVIRLEARN IrLearn() const;

    // Replaces the drop rule (nTimes 0 removes it); DropRule shows what is left of it.
    void SetDrop(const stSIMDROP& stDrop);
    stSIMDROP DropRule() const;
    // Firmware faults (see stSIMFWFAULTS); setting them starts their counts afresh.
    void SetFirmwareFaults(const stSIMFWFAULTS& stFaults) { m_fwFaults.Set(stFaults); }
    stSIMFWFAULTS FirmwareFaults() const { return m_fwFaults.Get(); }

    void SetFaults(const stSIMFAULTS& stFaults);
    stSIMFAULTS Faults() const;
    // A deliberate fault for tests: sees every answer before the seeded faults and may change
    // it in place (a flipped bit the checksum does not cover, a damaged length field). Pass
    // nullptr to remove it.
    using Tamper = std::function<void(std::vector<uint8_t>& vFrame)>;
    void SetTamper(Tamper fnTamper);
    const stSIMOPTIONS& Options() const { return m_stOptions; }
    // The bytes on the wire, after every fault: captures and traffic observers attach here.
    CFrameTap& Tap() { return m_tap; }

    // Used by the links: one frame found in a link's byte stream, with the time from which the
    // controller may answer and the way back to the sender.
    using Reply =
        std::function<void(std::vector<uint8_t>&&, std::chrono::steady_clock::time_point)>;
    void OnFrame(int nLink, bool bAgent, const uint8_t* pFrame, size_t nLength,
                 std::chrono::steady_clock::time_point tpReady, const Reply& fnReply);
    void CountDiscarded(uint64_t nBytes, bool bWrongBaud);
    void CountOverflow(uint64_t nBytes);

private:
    // Applies the send faults and hands the pieces to the link.
    void SendFrame(const std::vector<uint8_t>& vFrame,
                   std::chrono::steady_clock::time_point tpReady, const Reply& fnReply);
    void SendFrameFaults(const std::vector<uint8_t>& vFrame,
                         std::chrono::steady_clock::time_point tpReady, const Reply& fnReply);
    int SendToLinks(const std::vector<uint8_t>& vFrame, bool bFaults);
    void WriteFirmwareOut();
    // True (and one use taken) when the drop rule covers this controller request.
    bool TakeDrop(const std::vector<uint8_t>& vFrame);

    const stSIMOPTIONS m_stOptions;
    CFrameTap m_tap;
    CKordexDevice m_device;
    CSimFaults m_faults;
    CSimFwFaults m_fwFaults;
    mutable std::mutex m_mtxTamper;
    Tamper m_fnTamper;
    mutable std::mutex m_mtxDrop;
    stSIMDROP m_stDrop;
    std::unique_ptr<CSimUdp> m_pUdp;
    std::unique_ptr<CSimPty> m_pPty;

    mutable std::mutex m_mtxLog;
    mutable std::condition_variable m_cvLog;
    std::deque<stSIMFRAME> m_log;
    stSIMSTATS m_stats;
};
