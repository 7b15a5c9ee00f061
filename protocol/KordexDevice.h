#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "protocol/DeviceClock.h"
#include "protocol/KordexFunc.h"

// Register addresses 0x0000..0x37FF: every register block and area of the controller.
constexpr uint32_t g_nDeviceRegisterSpace = 0x3800;
using DeviceRegisters = std::array<uint8_t, g_nDeviceRegisterSpace>;

// What a unit holds when it leaves the factory: its register space, and the status block of a
// unit just switched on at the wall. A factory reset and the shipment command go back to it.
struct stDEVFACTORY
{
    DeviceRegisters regs{};
    std::array<uint8_t, 48> abyStatus{};
};

// The identity the controller reports in its answer 0x85.
struct stDEVIDENT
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
    DEVIR_LEARN = 0,
    DEVIR_FAIL = 1,
    DEVIR_SILENT = 2,
};
struct stDEVIRLEARN
{
    int nMode = DEVIR_LEARN;
    uint32_t dwDelayMs = 0; // added to the learning answer
};

// The projector queries the editors' test buttons send (projector command 0x55).
enum : int
{
    DEVPROJ_POWER = 0, // test code 0xB1, power-status query
    DEVPROJ_LAMP = 1,  // test code 0xB2, lamp-time query
};

// One external protocol row as the controller held it when it was told to send it.
struct stDEVEXTTEST
{
    int nRow = 0;               // 1..32
    std::vector<uint8_t> vRow;  // the row's 128 bytes
};

// What a request did besides its answers, for the owner to act on outside the device lock.
struct stDEVEVENT
{
    bool bFirmwareComplete = false; // a finish command accepted a complete image
    uint32_t dwDelayMs = 0;         // the answers leave this much later
};

// The controller model: register space, live status, identity, clock, firmware receiver and
// the agent side, with the controller's answer rules. It turns one request frame into its
// answer frames; how frames arrive, and what may go wrong on the way, is its owner's business
// (the simulator's links and faults, or the utility's in-process link). Thread-safe.
class CKordexDevice
{
public:
    // A unit as it leaves the factory (all zero when nothing is given), its clock set to now.
    // Its motors and clock run on the given time (the steady clock when none is given).
    explicit CKordexDevice(const stDEVFACTORY& factory = stDEVFACTORY(),
                           std::shared_ptr<const IDeviceClock> pTime = nullptr);
    CKordexDevice(const CKordexDevice&) = delete;
    CKordexDevice& operator=(const CKordexDevice&) = delete;

    // Answers of one valid controller request (usually one frame; none for a request the
    // controller does not answer).
    std::vector<std::vector<uint8_t>> Handle(const uint8_t* pFrame, size_t nLength,
                                             stDEVEVENT* pEvent = nullptr);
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

    void SetIdentity(const stDEVIDENT& stIdent);
    stDEVIDENT Identity() const;

    // Register space 0x0000..0x37FF; bytes outside it read 0 and are not stored.
    std::vector<uint8_t> ReadRegisters(uint32_t dwAddress, size_t nCount) const;
    // Returns the number of bytes stored.
    size_t WriteRegisters(uint32_t dwAddress, const uint8_t* pData, size_t nCount);
    DeviceRegisters Registers() const;
    void SetRegisters(const DeviceRegisters& regs);
    // Back to the factory shipment state: registers, status, no user factory data.
    void FactoryShipment();

    // The configuration file: loads the records of a file over the current registers (no
    // controller-name check), or writes the registers as this controller's export file.
    // ConfigFile result codes (1 = done).
    int LoadFile(const std::string& strPath);
    int WriteFile(const std::string& strPath) const;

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
    void SetIrLearn(const stDEVIRLEARN& stIrLearn);
    stDEVIRLEARN IrLearn() const;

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
    std::vector<stDEVEXTTEST> ExternalTests() const;

    // The last image accepted by a finish command, and how many were accepted.
    std::vector<uint8_t> FirmwareImage() const;
    int FirmwareImages() const;
    // Bytes of the image being received: the offset the receiver asks for next.
    size_t FirmwareReceived() const;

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
    // The block answer's data.
    std::vector<uint8_t> FirmwareData(const uint8_t* pFrame);
    uint8_t FirmwareEnd(uint32_t dwSize, stDEVEVENT* pEvent);

    mutable std::mutex m_mtx;
    const std::shared_ptr<const IDeviceClock> m_pTime;
    stDEVIDENT m_stIdent;
    const stDEVFACTORY m_factory;
    DeviceRegisters m_regs;
    std::optional<DeviceRegisters> m_userFactory;
    // Mutable because the motors stop by themselves: reading the status settles them first.
    mutable std::array<uint8_t, 48> m_abyStatus;
    struct stMOTOR
    {
        int nAction = 0;
        double dPosition = 0.0;
        double dTravelSeconds = 0.0; // scaled; 0 = until stopped
        IDeviceClock::TimePoint tpStart{};
    };
    mutable std::array<stMOTOR, 2> m_aMotors{};
    double m_dMotorTimeScale = 1.0;
    uint8_t m_byStatusTail = 0;
    uint8_t m_byPowerRequest = 0;
    int m_nShutdownNotices = 0;
    int m_nLastShutdownSeconds = -1;
    bool m_bClockSet = true;
    std::chrono::sys_seconds m_tpClockBase{};
    IDeviceClock::TimePoint m_tpClockSetAt{};
    uint32_t m_nIrLearned = 0;
    stDEVIRLEARN m_stIrLearn;
    // [projector 1/2][power/lamp]; unset = from the state.
    std::array<std::array<std::optional<std::vector<uint8_t>>, 2>, 2> m_aProjReplies{};
    std::vector<stDEVEXTTEST> m_vExtTests;
    std::vector<uint8_t> m_vFwReceiving;
    std::vector<uint8_t> m_vFwImage;
    int m_nFwImages = 0;
};
