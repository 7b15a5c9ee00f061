/*
 * Settles each block of a configuration by collecting its differing reads until a new one equals
 * an earlier one. Begin seeds the blocks and fills the outbox, the owner drains it with TakeReads,
 * and OnAnswer either settles a block or puts its range back in the outbox. The awaited count
 * moves with the block states and reaches zero when nothing is left to wait for.
 */
#include "protocol/ConfirmRead.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

std::vector<CConfirmRead::stRANGE> CConfirmRead::ConfigRanges(bool bNetworkBlock)
{
    std::vector<stRANGE> vRanges;
    for (int i = 0; i < g_nReadAllEntries; ++i)
    {
        const stREADENTRY& entry = GetReadAllEntry(i);
        // The end marker is skipped rather than ending the loop, so entries after it would still
        // be taken.
        if (entry.wAddress == g_wReadEndMarker || (entry.wAddress == g_wNetworkBlock && !bNetworkBlock))
            continue;
        vRanges.push_back({entry.wAddress, entry.wCount});
    }
    return vRanges;
}

void CConfirmRead::Begin(const stKORDEXCONFIG& first, std::vector<stRANGE> vRanges,
                         int nMaxReads)
{
    m_result = first;
    // The seed counts as a read, so a limit below 2 would leave no room for a comparison.
    m_nMaxReads = std::max(nMaxReads, 2);
    m_nReads = 0;
    m_vBlocks.clear();
    for (const stRANGE& range : vRanges)
    {
        const uint8_t* p = RegisterPtr(&first, range.wAddress);
        // OnAnswer copies wCount bytes from the same offset without a check, so a range with no
        // place in the record or running past its end must be dropped here. Dropped ranges appear
        // in no list; if none remain, IsDone is true at once.
        if (p == nullptr || RegisterOffset(range.wAddress) + size_t(range.wCount) > sizeof(first))
            continue;
        stBLOCK block;
        block.range = range;
        block.vReads.emplace_back(p, p + range.wCount);
        m_vBlocks.push_back(std::move(block));
    }
    m_nAwaited = m_vBlocks.size();
    m_vOutbox.clear();
    for (const stBLOCK& block : m_vBlocks)
        m_vOutbox.push_back(block.range);
}

CConfirmRead::eAnswer CConfirmRead::OnAnswer(uint32_t dwAddress, const stKORDEXCONFIG& record)
{
    auto it = std::find_if(m_vBlocks.begin(), m_vBlocks.end(),
                           [&](const stBLOCK& b) { return b.range.wAddress == dwAddress; });
    // A settled block takes no more answers, which also keeps the awaited count from being lowered
    // twice for it.
    if (it == m_vBlocks.end() || it->state != eState::Awaited)
        return eAnswer::Ignored;
    const uint8_t* p = RegisterPtr(&record, dwAddress);
    std::vector<uint8_t> vRead(p, p + it->range.wCount);
    ++m_nReads;
    // Any two alike reads confirm the block: a damaged read between two good ones does not
    // cost more than one extra read.
    const bool bAgrees = std::find(it->vReads.begin(), it->vReads.end(), vRead) != it->vReads.end();
    if (bAgrees)
    {
        std::memcpy(RegisterPtr(&m_result, dwAddress), vRead.data(), vRead.size());
        it->state = eState::Confirmed;
        --m_nAwaited;
        return eAnswer::Confirmed;
    }
    // With a limit of 6, the seed and four differing answers are held when a fifth differing one
    // arrives: 5 + 1 reaches 6 and the block fails.
    if (static_cast<int>(it->vReads.size()) + 1 >= m_nMaxReads)
    {
        std::memcpy(RegisterPtr(&m_result, dwAddress), vRead.data(), vRead.size());
        it->vReads.push_back(std::move(vRead));
        it->state = eState::Failed;
        --m_nAwaited;
        return eAnswer::Failed;
    }
    it->vReads.push_back(std::move(vRead));
    m_vOutbox.push_back(it->range);
    return eAnswer::ReadAgain;
}

// Leaves the result alone, so a block abandoned here keeps its bytes from Begin, whatever
// differing reads came in since.
void CConfirmRead::Abandon()
{
    for (stBLOCK& block : m_vBlocks)
        if (block.state == eState::Awaited)
            block.state = eState::Failed;
    m_nAwaited = 0;
    m_vOutbox.clear();
}

std::vector<CConfirmRead::stRANGE> CConfirmRead::TakeReads()
{
    return std::exchange(m_vOutbox, {});
}

std::vector<CConfirmRead::stRANGE> CConfirmRead::Blocks(eState eWanted) const
{
    std::vector<stRANGE> vRanges;
    for (const stBLOCK& block : m_vBlocks)
        if (block.state == eWanted)
            vRanges.push_back(block.range);
    return vRanges;
}

std::vector<CConfirmRead::stRANGE> CConfirmRead::Pending() const
{
    return Blocks(eState::Awaited);
}

bool CConfirmRead::IsAwaiting(uint32_t dwAddress) const
{
    return std::any_of(m_vBlocks.begin(), m_vBlocks.end(), [&](const stBLOCK& b)
                       { return b.range.wAddress == dwAddress && b.state == eState::Awaited; });
}

size_t CConfirmRead::ConfirmedCount() const
{
    return static_cast<size_t>(std::count_if(m_vBlocks.begin(), m_vBlocks.end(), [](const stBLOCK& b)
                                             { return b.state == eState::Confirmed; }));
}

std::vector<CConfirmRead::stRANGE> CConfirmRead::Failed() const
{
    return Blocks(eState::Failed);
}

std::vector<CConfirmRead::stRANGE> CConfirmRead::Confirmed() const
{
    return Blocks(eState::Confirmed);
}

std::string CConfirmRead::AddressList(const std::vector<stRANGE>& vRanges)
{
    std::string str;
    char sz[16];
    for (const stRANGE& range : vRanges)
    {
        std::snprintf(sz, sizeof(sz), "0x%.4X", range.wAddress);
        if (!str.empty())
            str += ", ";
        str += sz;
    }
    return str;
}
