#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/KordexInfo.h"

// Confirms a configuration before it is saved. The frame checksum covers only 7 bits, so a
// flipped top bit of a data byte reaches the record unnoticed; a file is therefore written only
// from blocks that two reads gave alike. Every block of the read-all table is read again and
// compared with the earlier reads of that block; a block whose reads differ is read again
// until two of its reads agree, at most a bounded number of times.
//
// The owner sends the reads TakeReads() hands out (every block at the start, a block whose reads
// differ again after its answer) and hands over every read answer with the record it was stored
// in. Not thread-safe: one thread (or one lock) drives it.
class CConfirmRead
{
public:
    struct stRANGE
    {
        uint16_t wAddress = 0;
        uint16_t wCount = 0;
    };
    enum class eAnswer
    {
        Ignored,   // not a block this confirmation waits for
        Confirmed, // the block's reads agree
        ReadAgain, // its reads differ: read it once more
        Failed,    // its reads never agreed within the limit
    };
    // Reads of one block at most, the first included.
    static constexpr int s_nMaxReads = 6;

    // The blocks of the read-all table (the end marker left out); without bNetworkBlock the
    // network block 0x0020 is left out as well.
    static std::vector<stRANGE> ConfigRanges(bool bNetworkBlock = true);

    // Starts a confirmation whose first value of every block is held in first: the record of
    // the read-all for an export, or the file just written for an import's read-back (a read
    // that equals it then confirms the block at once).
    void Begin(const stKORDEXCONFIG& first, std::vector<stRANGE> vRanges,
               int nMaxReads = s_nMaxReads);
    // A read answer for dwAddress whose bytes the record holds now.
    eAnswer OnAnswer(uint32_t dwAddress, const stKORDEXCONFIG& record);
    // Gives up the blocks still awaited (the link ended); they count as failed.
    void Abandon();
    // The reads to send now, each handed out once: every block after Begin, a block once more
    // after its ReadAgain answer.
    std::vector<stRANGE> TakeReads();

    // Blocks still awaited, in table order.
    std::vector<stRANGE> Pending() const;
    bool IsAwaiting(uint32_t dwAddress) const;
    bool IsDone() const { return m_nAwaited == 0; }
    size_t BlockCount() const { return m_vBlocks.size(); }
    size_t ConfirmedCount() const;
    // Reads answered in all (the seed not counted).
    size_t ReadCount() const { return m_nReads; }
    // Blocks whose reads never agreed (or were abandoned).
    std::vector<stRANGE> Failed() const;
    // Blocks whose reads agreed, in table order.
    std::vector<stRANGE> Confirmed() const;
    // "0x1000, 0x1080" for a list of blocks.
    static std::string AddressList(const std::vector<stRANGE>& vRanges);
    // The first record with every confirmed block's agreed bytes in place, and the last read of
    // every block whose reads never agreed.
    const stKORDEXCONFIG& Result() const { return m_result; }

private:
    enum class eState
    {
        Awaited,
        Confirmed,
        Failed,
    };
    struct stBLOCK
    {
        stRANGE range;
        eState state = eState::Awaited;
        std::vector<std::vector<uint8_t>> vReads;
    };

    std::vector<stRANGE> Blocks(eState eWanted) const;

    std::vector<stBLOCK> m_vBlocks;
    std::vector<stRANGE> m_vOutbox;
    stKORDEXCONFIG m_result{};
    int m_nMaxReads = s_nMaxReads;
    size_t m_nAwaited = 0;
    size_t m_nReads = 0;
};
