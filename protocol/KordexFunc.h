#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/SafeBuffer.h"
#include "protocol/CommandTable.h"
#include "protocol/KordexFrame.h"
#include "protocol/KordexInfo.h"
#include "protocol/KordexLink.h"
#include "protocol/catalog/FieldCatalog.h"

// The controller clock as last reported; all zero when the controller has no valid clock.
struct stKORDEXCLOCK
{
    int nYear = 0;
    int nMonth = 0;
    int nDayOfWeek = 0; // 0 = Sunday
    int nDay = 0;
    int nHour = 0;
    int nMinute = 0;
    int nSecond = 0;
    int nMilliseconds = 0;
};

// This PC's local time in the controller's clock form (seconds 0..59).
stKORDEXCLOCK LocalClockNow();

// System power (command 0x51): off, or on with start preset #1 or #2.
enum class ESystemPower : uint8_t
{
    Off = 0x00,
    StartMode1 = 0x01,
    StartMode2 = 0x81,
};

// What a screen motor does (command 0x52); the controller reports the same codes.
enum class EMotorAction : uint8_t
{
    Stop = 0,
    Up = 1,
    Down = 2,
};

// How the motor command names the one motor it moves. The controller takes both forms, and
// each page keeps the one it has always sent, byte for byte.
enum class EMotorForm
{
    // Both selector bits of the motor (11); the other motor's action bits 11, "not addressed"
    // (the screen motor page: motor #1 up 03 0D, motor #2 stop 0C 03).
    Pair,
    // The low selector bit of the motor; the other motor's bits stay 00 (the controller test
    // page: motor #1 up 01 01, motor #2 down 04 08).
    Single,
};

// The code family of the mode command (0x56).
enum class EModeCode
{
    Live,     // 0x00 + mode: mode #1..#4 from the controller test page (mode #5 has no code)
    SoundSet, // 0x10 + mode: the mode whose sound set the sound page shows, #1..#5
};

// What the mute helper does with bit 7 of a channel's level.
enum class EMute
{
    Unmute,
    Mute,
    Toggle, // the level plus 0x80: the bit turns over, the volume stays
};

constexpr uint32_t KTIMEOUT_DEFAULT = 1000;
using CommandTable::g_abyClockUnset;
using CommandTable::g_abyRtcEnableCode;

// The protocol object: frame codec, command builders, the dispatcher of controller answers,
// the read-all sequence and the timeout rules. One exists for the life of the program; it
// sends through the active link (the serial link when one is attached, else the network link).
class CKordexFunc
{
public:
    CKordexFunc() = default;
    CKordexFunc(const CKordexFunc&) = delete;
    CKordexFunc& operator=(const CKordexFunc&) = delete;

    void SetNotify(IKordexNotify* pNotify) { m_pNotify.store(pNotify); }
    void AttachSerial(IKordexLink* pLink) { m_pComm.store(pLink); }
    void AttachNetwork(IKordexLink* pLink) { m_pSock.store(pLink); }
    IKordexLink* SerialLink() const { return m_pComm.load(); }
    IKordexLink* NetworkLink() const { return m_pSock.load(); }
    IKordexLink* ActiveLink() const;

    // --- frame codec ---
    // Completes a frame with the active record's address byte (0x13 while it is zero).
    uint8_t* MakeFrame(uint8_t* pFrame, int nLength) const;
    static uint8_t GetChecksum(int nLength, const uint8_t* pFrame)
    {
        return KordexFrame::GetChecksum(nLength, pFrame);
    }
    // Frame check and, for a valid frame, the actions of its answer on pLink's record.
    // Returns 0 (more bytes needed), 1 (discard the first byte) or the frame length.
    int RxD(IKordexLink& link, const uint8_t* pBytes, size_t nCount, int32_t* pnResult = nullptr);
    // The receive loop: cuts every complete frame out of the link's receive buffer, dispatches
    // it, matches it against the pending command and notifies. Garbage is skipped byte by byte.
    // Returns the number of frames handled.
    int RxLoop(IKordexLink& link, CSafeBuffer& rxBuffer);
    // A reply timeout: a frame that is still incomplete at its head (a damaged length field
    // makes it wait for bytes that never come) is given up, up to the next frame start, so
    // that the next answer is found. Returns the number of bytes dropped.
    static size_t GiveUpPartialFrame(CSafeBuffer& rxBuffer);

    // --- commands (1 = queued or sent, 0 = no link or nothing to send) ---
    int ReadBlock(uint32_t dwAddress, int nCount);
    int WriteBlock(uint32_t dwAddress, const uint8_t* pData, int nCount, uint32_t dwTimeoutMs);
    int FirmwareData(uint32_t dwAddress, const uint8_t* pData, int nCount);
    int FirmwareEnd(uint32_t dwValue);
    int SystemCommand(uint8_t byCode);
    int RequestStatus();
    int RequestIdentity();
    int RequestClock();
    // Sets the controller clock (year 2000..2255, month 1..12, day of week 0 = Sunday).
    int SetClock(const stKORDEXCLOCK& clock);
    int SetClockNow();
    int RtcEnable();
    int RtcReset();
    int Connect(bool bConnect);
    int SystemPower(ESystemPower ePower);
    // Moves motor 0 (#1) or 1 (#2); 0 for another motor.
    int MoveMotor(int nMotor, EMotorAction eAction, EMotorForm eForm);
    // A stored command code of a projector editor (0x80/0x81, 0x91..0x94, 0xA1/0xA2, queries)
    // to the projector group (0 the unnumbered group, 1 projector #1, 2 projector #2).
    int ProjectorCommand(uint8_t byTarget, uint8_t byCode);
    // Live projector control of a group (0..2): power, input 1..4, picture cut or shown.
    int ProjectorPower(int nGroup, bool bOn);
    int ProjectorInput(int nGroup, int nInput);
    int ProjectorPicture(int nGroup, bool bCut);
    // Mode 0..4 (mode #1..#5) in a code family; 0 (nothing sent) for a mode the family lacks.
    int SelectMode(int nMode, EModeCode eCode);
    int SetAudioLevel(int nChannelIndex, uint8_t byLevel);
    // Mute helper: nChannel 1..7 or 0 for the current source; the volume stays. Nothing is
    // sent for the current source while the mode index names no source.
    int SetAudioMute(int nChannel, EMute eMute);
    int ScreenSaverPreview();
    // Starts infrared learning of function 1..8 for the outputs of the mask. The controller
    // answers only once a person pressed the remote's button, which may take any time: the frame
    // is sent with no reply watch, so no retries follow and an unanswered learning never ends
    // the link. The caller keeps its own wait for the answer.
    int IrLearn(uint8_t byFunction, uint8_t byMask);
    // Forgets the learned codes of function 1..8 for the outputs of the mask.
    int IrClear(uint8_t byFunction, uint8_t byMask);
    // Forgets every learned code: one frame for each of the eight functions, all outputs.
    // Returns the frames queued.
    int IrClearAll();
    // Plays function 1..8 on projector #1 as a test (its projector command test code).
    int IrTest(int nFunction);
    int ExternalTest(int nPage, int nRow);
    int HdmiRoute(uint8_t byOutput, uint8_t byInput);

    // --- the active record ---
    stKORDEXIDENT* GetIdentity() const;
    stKORDEXCONFIG* GetConfig() const;
    // Holds the active record's lock (empty lock when no link is attached).
    std::unique_lock<std::recursive_mutex> LockInfo() const;
    bool IsReady() const;
    int StoreRegisters(int nCount, uint32_t dwAddress, const uint8_t* pData);
    // Writes nCount bytes of the record from a register address; the range must lie inside one
    // block or area. A reply timeout of 0 sends without waiting for the answer.
    int WriteRange(uint32_t dwAddress, int nCount, uint32_t dwTimeoutMs = KTIMEOUT_DEFAULT);

    // --- fields of the catalogue, under the record's lock ---
    // The field's value, or nothing without an active record.
    std::optional<int32_t> ReadField(const stFIELD& field) const;
    // Stores a number into the record without writing it.
    bool StoreField(const stFIELD& field, int32_t nValue);
    // The field's raw bytes (every kind), or nothing without an active record.
    std::optional<std::vector<uint8_t>> ReadFieldBytes(const stFIELD& field) const;
    // Stores the field's raw bytes without writing them.
    bool StoreFieldBytes(const stFIELD& field, std::span<const uint8_t> bytes);
    // The field's value as text in its unit (FieldCatalog::FormatValue), or nothing without an
    // active record.
    std::optional<std::string> FormatField(const stFIELD& field) const;
    // The bytes a text gives the field's place (FieldCatalog::ParseValue), or nothing without an
    // active record or for a text the field refuses (strError says why).
    std::optional<std::vector<uint8_t>> ParseField(const stFIELD& field, std::string_view strText,
                                                   std::string& strError) const;
    // The record's bytes of a range of fields, or nothing without an active record or when the
    // range leaves its block.
    std::optional<std::vector<uint8_t>> ReadSpan(const FieldCatalog::stSPAN& span) const;
    // Stores bytes over a range of fields (as many as the range holds) without writing them.
    bool StoreSpan(const FieldCatalog::stSPAN& span, std::span<const uint8_t> bytes);
    // Writes the record's bytes of a range of fields (FieldCatalog::SpanOf).
    int WriteSpan(const FieldCatalog::stSPAN& span, uint32_t dwTimeoutMs = KTIMEOUT_DEFAULT);
    // Writes the record's bytes of nCount registers of which the caller changed only the bits
    // set in owned (one mask byte per register). When fields of the catalogue hold other bits
    // of those bytes, the record's copy of them may be stale (another program may have written
    // them since the read-all): the registers are read from the controller first, and the
    // write that follows carries the controller's bits with the caller's in place. Until that
    // read is answered, later frames wait in order behind it here, so nothing overtakes the
    // write; nothing waits on the caller's thread. Otherwise it is WriteRange. 1 = queued.
    int WriteOwned(uint32_t dwAddress, std::span<const uint8_t> owned,
                   uint32_t dwTimeoutMs = KTIMEOUT_DEFAULT);
    // Writes the record's bytes of the given fields (stored before) by WriteOwned, in one frame
    // from the first field's byte to the last one's; they must lie in one block.
    int WriteFields(std::span<const stFIELD* const> fields,
                    uint32_t dwTimeoutMs = KTIMEOUT_DEFAULT);
    // True while a merged write waits for its read's answer (or frames behind it).
    bool IsMerging() const;
    // Stores a number and writes the field's bytes (1 = queued), merged as WriteOwned does.
    int WriteField(const stFIELD& field, int32_t nValue, uint32_t dwTimeoutMs = KTIMEOUT_DEFAULT);
    // 0 for the "TQ.220" HDMI board, -1 otherwise.
    int GetBoardType() const;
    bool IsBoardType0() const;
    // Firmware against 1.9.0.1: -1 below, 0 equal, 1 above (or -1 without a link).
    int CompareFirmware1901() const;
    // Level of channel 1..7, or of the current source for 0; bit 7 = muted.
    uint8_t GetAudioLevel(int nChannel) const;

    // --- the read-all sequence and the timeout rules ---
    // Called with the address of each answered read-block (by the owner of the notification),
    // or with -1 to retry (bRetry) or restart the sequence.
    void ReadAllStep(int nAddress, bool bRetry);
    // Reads the whole configuration again, as after the handshake: the record stops being
    // ready (so nothing can write from it) until the read-all and the identity that follows it
    // are answered. For changes the controller made on its own (factory reset, import, factory
    // data, firmware). Returns 1 when the first read was queued, 0 without a ready controller.
    int ReadAllAgain();
    void OnRxTimeout(int nMsg);
    // Attempts of an ordinary command before the link counts as lost (3). A caller that must
    // get its writes through a lossy line raises it for a while; a dead controller is then
    // noticed that much later.
    void SetAttemptLimit(int nAttempts) { m_nAttempts.store(nAttempts < 1 ? 1 : nAttempts); }
    int AttemptLimit() const { return m_nAttempts.load(); }
    // Unanswered reads in a row after which the link counts as lost: reads are repeated, but
    // a controller that answers none of them is gone.
    static constexpr int s_nReadAttempts = 5;
    // Identity only: the identity answer of the handshake is kept and makes the record
    // identified without the read-all (monitoring asks identity and status, nothing else).
    void SetIdentityOnly(bool bIdentityOnly) { m_bIdentityOnly.store(bIdentityOnly); }
    bool IsIdentityOnly() const { return m_bIdentityOnly.load(); }

    stKORDEXCLOCK GetClock() const;
    // Replaces the last reported clock (the utility advances it once a second between reports).
    void StoreClock(const stKORDEXCLOCK& clock);
    CSafeBuffer& PortData() { return m_portData; }

private:
    // A write of part of a register range, waiting for the range's fresh bytes.
    struct stMERGE
    {
        uint32_t dwAddress = 0;
        std::vector<uint8_t> vOwned;
        uint32_t dwTimeoutMs = 0;
    };
    // A frame held back behind a merged write, or a merged write waiting for its turn.
    struct stHELD
    {
        int nMsg = 0;
        std::vector<uint8_t> vFrame;
        uint32_t dwTimeoutMs = 0;
        std::optional<stMERGE> merge;
    };

    int Send(int nMsg, uint8_t* pFrame, int nLength, uint32_t dwTimeoutMs);
    // Hands a merged write's read to the link (m_mtxMerge held).
    void ForgetMergedAnswer(uint32_t dwAddress, size_t nCount);
    void ForgetMergedAnswerLocked(uint32_t dwAddress, size_t nCount);
    int StartMerge(IKordexLink& link, stMERGE merge);
    // A read answer on the link: keeps the bits of writes not yet handed to the link, and when
    // it answers the merged write's read, sends the write and what waited behind it. Called
    // with the record's lock held; returns the notice value of a merged read, or -1.
    int64_t OnReadAnswer(IKordexLink& link, stKORDEXCONFIG& config, uint32_t dwAddress, int nCount,
                         const uint8_t* pFresh);
    // Forgets the merged write and the frames behind it (the link was lost or a new session
    // starts).
    void DropMerge();
    // A request of a few payload bytes; its command byte comes from the command table.
    int SendSimple(int nMsg, std::initializer_list<uint8_t> payload,
                   uint32_t dwTimeoutMs = KTIMEOUT_DEFAULT);
    int SendSimple(int nMsg, std::span<const uint8_t> payload,
                   uint32_t dwTimeoutMs = KTIMEOUT_DEFAULT);
    int32_t Dispatch(IKordexLink& link, const uint8_t* pFrame, int nLength);
    int32_t OnIdentity(IKordexLink& link, const uint8_t* pFrame);
    void StartReadAll(stKORDEXIDENT& ident);
    // The timeout rule of a link that watches for silence: the frame is tried again (a read of
    // the read-all sequence through the sequence) until the link reports silence, which ends
    // it: "not found" for the connect, lost for anything else.
    void OnSilenceRule(IKordexLink& link, int nMsg, int nRetry, bool bIdentified, bool bReadDone);

    std::atomic<IKordexLink*> m_pComm{nullptr};
    std::atomic<IKordexLink*> m_pSock{nullptr};
    std::atomic<IKordexNotify*> m_pNotify{nullptr};
    std::atomic<int> m_nAttempts{3};
    std::atomic<bool> m_bIdentityOnly{false};
    mutable std::mutex m_mtxClock;
    stKORDEXCLOCK m_clock;
    CSafeBuffer m_portData;
    // Merged writes: the link whose read is out, the write waiting for it, and what waits
    // behind it. Taken after a record's lock, never before it.
    mutable std::mutex m_mtxMerge;
    IKordexLink* m_pMergeLink = nullptr;
    std::optional<stMERGE> m_merge;
    std::deque<stHELD> m_dqHeld;
    // The answer the last merged write was built on. The same answer again, before the register
    // is asked for again, is a copy (a line that duplicates): its bytes are from before the
    // write, and storing it would undo the write in the record.
    struct stMERGEDANSWER
    {
        const IKordexLink* pLink = nullptr;
        uint32_t dwAddress = 0;
        std::vector<uint8_t> vBytes;
    };
    std::optional<stMERGEDANSWER> m_lastMerged;
};
