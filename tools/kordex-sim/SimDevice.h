#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "protocol/KordexFunc.h"
#include "tools/kordex-sim/SimFactory.h"

// The identity the controller reports in its answer 0x85.
struct stSIMIDENT
{
    std::string strName = "KORDEX";
    std::array<uint8_t, 4> abyFwVersion{2, 5, 11, 0};
    std::string strHdmiModel = "TQ.220";
    std::array<uint8_t, 4> abyIdentExtra{1, 0, 3, 0};
};

// How the controller answers a request to learn an infrared code: it learns (status 0x02),
// reports a failed learning (status 0x01, codes unchanged) or never answers; the answer may
// come late (the remote is waited for).
enum : int
{
    SIMIR_LEARN = 0,
    SIMIR_FAIL = 1,
    SIMIR_SILENT = 2,
};
struct stSIMIRLEARN
{
    int nMode = SIMIR_LEARN;
    uint32_t dwDelayMs = 0; // added to the learning answer
};

// The projector queries the editors' test buttons send (projector command 0x55).
enum : int
{
    SIMPROJ_POWER = 0, // test code 0xB1, power-status query
    SIMPROJ_LAMP = 1,  // test code 0xB2, lamp-time query
};

// One external protocol row as the controller held it when it was told to send it.
struct stSIMEXTTEST
{
    int nRow = 0;               // 1..32
    std::vector<uint8_t> vRow;  // the row's 128 bytes
};

// Firmware faults the controller repeats the same way every time they are set: a block refused
// a number of times, one request for an odd offset, block answers that never leave, a finish
// that fails. Offsets are those of the blocks the client sends; -1 switches a fault off.
struct stSIMFWFAULTS
{
    int64_t nRepeatAt = -1; // the block at this offset is refused nRepeat times (its own
    int nRepeat = 0;        // offset is asked for again) before it is taken
    int64_t nOddAt = -1;         // once the block at this offset is taken, the answer asks
    uint32_t dwOddOffset = 0;    // once for this offset (backward or not on a block boundary)
    int64_t nDropAt = -1; // from the block at this offset on, the next nDrop block answers
    int nDrop = 0;        // are not sent (the blocks are taken)
    uint8_t byFinishStatus = 0; // not 0: every finish fails with this status
};

// Applies a "key=value" list (repeat=OFFSET:N, odd=OFFSET:REQUESTED, drop=OFFSET:N, finish=STATUS,
// "off" clears all) to a copy of the settings; false with a message on a malformed item.
bool ParseFirmwareFaults(const std::vector<std::string>& vItems, stSIMFWFAULTS& stFaults,
                         std::string& strError);

// What a request did besides its answers, for the owner to act on outside the device lock.
struct stSIMEVENT
{
    bool bFirmwareComplete = false; // a finish command accepted a complete image
    uint32_t dwDelayMs = 0;         // the answers leave this much later
};

// The controller model: register space, live status, identity, clock, firmware receiver and
// the agent side. It turns one request frame into its answer frames. Thread-safe.
class CSimDevice
{
public:
    CSimDevice();

    // Answers of one valid controller request (usually one frame; none for a request the
    // controller does not answer).
    std::vector<std::vector<uint8_t>> Handle(const uint8_t* pFrame, size_t nLength,
                                             stSIMEVENT* pEvent = nullptr);
    // Answer of one valid agent frame (none for the shutdown notice and for polls addressed to
    // another controller).
    std::vector<std::vector<uint8_t>> HandleAgent(const uint8_t* pFrame, size_t nLength);

    // Unsolicited frames built from the current state: 0x81 (status bytes 0-15), 0x83 (16-23),
    // 0x84 (24); and 0xB0 port data. Empty for other codes.
    std::vector<uint8_t> StatusReport(uint8_t byCode) const;
    // The reports a unit sends on its own after a live command has changed its state (system
    // power, motor, projector, mode, HDMI route, audio level): 0x81 for the status bytes, 0x83
    // for the levels. Empty for other commands.
    std::vector<std::vector<uint8_t>> LiveReports(uint8_t byCommand) const;
    static std::vector<uint8_t> PortData(uint8_t byPort, const std::vector<uint8_t>& vData);

    void SetIdentity(const stSIMIDENT& stIdent);
    stSIMIDENT Identity() const;

    // Register space 0x0000..0x37FF; bytes outside it read 0 and are not stored.
    std::vector<uint8_t> ReadRegisters(uint32_t dwAddress, size_t nCount) const;
    // Returns the number of bytes stored.
    size_t WriteRegisters(uint32_t dwAddress, const uint8_t* pData, size_t nCount);
    SimFactory::RegisterSpace Registers() const;
    void SetRegisters(const SimFactory::RegisterSpace& regs);
    // Back to the factory shipment state: registers, status, no user factory data.
    void FactoryShipment();

    std::array<uint8_t, 48> Status() const;
    uint8_t StatusTail() const;
    // Byte 0..47 of the status block, 48 for the tail byte. False for other indexes.
    bool SetStatusByte(int nIndex, uint8_t byValue);
    bool HasUserFactoryData() const;

    uint8_t PowerRequest() const;
    void SetPowerRequest(uint8_t byValue);
    int ShutdownNotices() const;
    int LastShutdownSeconds() const;

    // The controller clock: unset (answers carry the C1 C2 C3 markers) or running from a set
    // time. Dates are checked; an impossible date is refused and false returned.
    void SetClockUnset();
    bool SetClock(const stKORDEXCLOCK& clock);
    void SetClockNow();
    bool ClockIsSet() const;
    // The running time (day of week 0 = Sunday); all zero while unset.
    stKORDEXCLOCK Clock() const;

    // Motor travel: a motor started up or down runs for the travel time its registers hold
    // (0x0042/0x0044 for motor #1, 0x0046/0x0048 for motor #2; 0 = until stopped), multiplied
    // by the scale, and then stops by itself. The status byte 9 shows it running.
    void SetMotorTimeScale(double dScale);
    struct stMOTORSTATE
    {
        int nAction = 0;          // 0 stopped, 1 up, 2 down
        double dPosition = 0.0;   // 0 fully up .. 1 fully down
    };
    stMOTORSTATE MotorState(int nMotor) const;

    // Infrared learning behaviour (clearing always answers at once).
    void SetIrLearn(const stSIMIRLEARN& stIrLearn);
    stSIMIRLEARN IrLearn() const;

    // Projector nProjector (1 or 2) answers its power or lamp query on its serial port, which
    // the controller forwards as port data (0xB0, port 0x20 for #1, 0x40 for #2) after the
    // 0x95 acknowledgement. Without a set reply the answer comes from the state: the stored
    // ON pattern (slot 9) while the projector's power bit is set, else the OFF pattern
    // (slot 10); for the lamp, the stored lamp pattern (slot 13) followed by the lamp hours in
    // decimal digits. An empty set reply means the projector stays silent. A lamp query is
    // followed by a status report 0x81 carrying the lamp hours.
    void SetProjectorReply(int nProjector, int nQuery, std::optional<std::vector<uint8_t>> vReply);
    // Lamp hours of projector 1 or 2: a little-endian word at status bytes 4-5 or 7-8.
    void SetLampHours(int nProjector, uint16_t wHours);
    uint16_t LampHours(int nProjector) const;
    // The external protocol rows tested (command 0x61), oldest first; the last 256 are kept.
    std::vector<stSIMEXTTEST> ExternalTests() const;

    // The last image accepted by a finish command, and how many were accepted.
    std::vector<uint8_t> FirmwareImage() const;
    int FirmwareImages() const;
    // Sets the firmware faults and starts their counts afresh.
    void SetFirmwareFaults(const stSIMFWFAULTS& stFaults);
    stSIMFWFAULTS FirmwareFaults() const;

private:
    using Frames = std::vector<std::vector<uint8_t>>;
    std::vector<uint8_t> Answer(uint8_t byCode, const std::vector<uint8_t>& vData) const;
    std::vector<uint8_t> ClockBytes() const;
    // A status report from the current state (the caller holds the lock).
    std::vector<uint8_t> StatusFrame(uint8_t byCode) const;
    void ExternalTest(uint8_t byRow);
    bool SetClockBytes(const uint8_t* pBytes);
    uint8_t SystemCommand(uint8_t byCode);
    void SystemPower(uint8_t byMode);
    void SelectMode(int nMode);
    void Projector(uint8_t byTarget, uint8_t byCode);
    // Port data and status report following a projector query (none for other codes).
    Frames ProjectorQuery(uint8_t byTarget, uint8_t byCode) const;
    void Motor(uint8_t bySelect, uint8_t byAction);
    // Stops the motors whose travel time has passed (the caller holds the lock).
    void SettleMotors() const;
    uint8_t IrCommand(uint8_t byOperation, uint8_t byTarget);
    // The block answer's data, or nothing when the answer is dropped.
    std::optional<std::vector<uint8_t>> FirmwareData(const uint8_t* pFrame);
    uint8_t FirmwareEnd(uint32_t dwSize, stSIMEVENT* pEvent);

    mutable std::mutex m_mtx;
    stSIMIDENT m_stIdent;
    SimFactory::RegisterSpace m_regs;
    std::optional<SimFactory::RegisterSpace> m_userFactory;
    // Mutable because the motors stop by themselves: reading the status settles them first.
    mutable std::array<uint8_t, 48> m_abyStatus;
    struct stMOTOR
    {
        int nAction = 0;
        double dPosition = 0.0;
        double dTravelSeconds = 0.0; // scaled; 0 = until stopped
        std::chrono::steady_clock::time_point tpStart{};
    };
    mutable std::array<stMOTOR, 2> m_aMotors{};
    double m_dMotorTimeScale = 1.0;
    uint8_t m_byStatusTail = 0;
    uint8_t m_byPowerRequest = 0;
    int m_nShutdownNotices = 0;
    int m_nLastShutdownSeconds = -1;
    bool m_bClockSet = true;
    std::chrono::sys_seconds m_tpClockBase{};
    std::chrono::steady_clock::time_point m_tpClockSetAt{};
    uint32_t m_nIrLearned = 0;
    stSIMIRLEARN m_stIrLearn;
    // [projector 1/2][power/lamp]; unset = from the state.
    std::array<std::array<std::optional<std::vector<uint8_t>>, 2>, 2> m_aProjReplies{};
    std::vector<stSIMEXTTEST> m_vExtTests;
    std::vector<uint8_t> m_vFwReceiving;
    std::vector<uint8_t> m_vFwImage;
    int m_nFwImages = 0;
    stSIMFWFAULTS m_stFwFaults;
    int m_nRepeatLeft = 0;
    bool m_bOddLeft = false;
    int m_nDropLeft = 0;
};
