#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "protocol/ConfigFile.h"
#include "protocol/ConfigImport.h"
#include "protocol/ConfirmRead.h"
#include "protocol/KordexInfo.h"
#include "protocol/WriteAcks.h"

// One import of a configuration file, the same for the utility and kordexctl: the blocks that
// differ from what the controller holds are written, "apply" follows once every write was
// answered and the controller's delay has passed (only when something was written), and the
// import's blocks are read back until each read equals the file or two reads agree (the frame
// checksum lets a flipped top bit through, so one read proves nothing). The result names the
// step a lost link ended it in, the writes left unanswered and every register that differs.
//
// The owner sends what Next() hands out, feeds every answer and the link's end, and waits out
// a Delay with its own timer. Not thread-safe: one thread (or one lock) drives it.
class CImportRun
{
public:
    // What a parsed file is good for.
    enum class eFile
    {
        Usable,
        WrongController, // another controller's configuration
        NotConfig,       // no configuration file at all
        Unreadable,      // missing, empty, not a regular file, too large
        NoRecord,        // this controller's file, but not one line is a usable record
    };
    enum class eStep
    {
        Idle,
        Writing,  // writes queued, answers counted
        Delaying, // every write answered: the controller's delay before "apply"
        Applying, // "apply" sent, its answer awaited
        Reading,  // the import's blocks read back
        Done,
    };
    enum class eResult
    {
        Running,
        Verified,    // every block read back equal to the file
        Differs,     // the read-back was confirmed and differs from the file
        Unconfirmed, // some block's reads never agreed
        Lost,        // the link ended (LostAt tells in which step)
    };
    enum class eAction
    {
        Wait,  // nothing to send until an answer (or the link's end) comes
        Write, // send write
        Delay, // wait until dwDelayMs have passed since the first write went out, then OnDelayOver
        Apply, // send "apply"
        Read,  // send a read of range
        Finished,
    };
    struct stACTION
    {
        eAction eKind = eAction::Wait;
        ConfigFile::stCONFIGWRITE write{};
        std::vector<uint8_t> vBytes; // the write's bytes
        CConfirmRead::stRANGE range{};
        uint32_t dwDelayMs = 0;
    };

    // The verdict on a file that ConfigFile::ReadFile parsed over a copy of the record.
    static eFile Check(int nReadResult, const ConfigFile::stCONFIGPARSE& parse);

    // Starts the import of file, parsed over held (what the controller was just read to hold).
    // The file's network block is written only with bNetwork (and when the file has one).
    void Begin(const stKORDEXCONFIG& file, const stKORDEXCONFIG& held,
               const ConfigFile::stCONFIGPARSE& parse, bool bNetwork);
    // Puts the import's blocks into the record, so that it shows the file while the writes go
    // out; the network block only when it is written.
    void Store(stKORDEXCONFIG& record) const;

    // What to send next; the owner sends it at once (a Delay excepted).
    stACTION Next();
    // The Delay has passed.
    void OnDelayOver();
    // An answer of the controller; a read answer's bytes are in record.
    void OnAnswer(int nMsg, int32_t nResult, const stKORDEXCONFIG& record);
    // The link ended (or nothing is left in flight that could answer).
    void OnLinkEnd();

    eStep Step() const;
    eResult Result() const;
    // The step the link ended in (Idle while it did not).
    eStep LostAt() const { return m_eLostAt; }

    const stKORDEXCONFIG& File() const { return m_file; }
    bool WritesNetwork() const { return m_bNetwork; }
    bool FileHasNetwork() const { return m_parse.bNetwork; }
    int IgnoredLines() const { return m_parse.nIgnored; }
    const std::vector<ConfigFile::stCONFIGWRITE>& Writes() const { return m_vWrites; }
    size_t Acknowledged() const { return m_acks.Count(); }
    // The writes not answered: they go out in order, so those past the answered ones.
    std::vector<ConfigFile::stCONFIGWRITE> Unacknowledged() const;
    // The read-back (an owner may drive its reads itself; the run follows it).
    CConfirmRead& ReadBack() { return m_readBack; }
    const CConfirmRead& ReadBack() const { return m_readBack; }
    // Registers of the import's blocks whose read-back differs from the file.
    std::vector<ConfigImport::stDIFF> Differences() const;
    // The read-back blocks that hold a difference.
    std::vector<CConfirmRead::stRANGE> DifferingBlocks() const;
    // Puts the read-back's confirmed blocks into the record: it holds what the controller
    // holds, not an answer damaged on the way.
    void StoreReadBack(stKORDEXCONFIG& record) const;

private:
    void StartReading();

    stKORDEXCONFIG m_file{};
    ConfigFile::stCONFIGPARSE m_parse;
    bool m_bNetwork = false;
    std::vector<ConfigFile::stCONFIGWRITE> m_vWrites;
    size_t m_nWritesSent = 0;
    CWriteAcks m_acks;
    CConfirmRead m_readBack;
    std::deque<CConfirmRead::stRANGE> m_qReads; // handed out by Next() one at a time
    eStep m_eStep = eStep::Idle;
    eStep m_eLostAt = eStep::Idle;
    bool m_bApplySent = false;
};
