#include "protocol/KordexFunc.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "protocol/KordexFuncFrames.h"

using KordexFuncFrames::BlockFrame;
using KordexFuncFrames::PutLe32;

// Merged writes: a write that owns only some bits reads its range fresh first, so the
// controller's other bits survive.

namespace
{
bool Overlap(uint32_t dwStartA, size_t nCountA, uint32_t dwStartB, size_t nCountB)
{
    return dwStartA < dwStartB + nCountB && dwStartB < dwStartA + nCountA;
}

// The register range of a queued write-block frame.
std::optional<std::pair<uint32_t, size_t>> WriteRangeOf(int nMsg,
                                                        const std::vector<uint8_t>& vFrame)
{
    if (nMsg != KMSG_WRITE || vFrame.size() < 11)
        return std::nullopt;
    const uint32_t dwAddress =
        vFrame[3] | vFrame[4] << 8 | vFrame[5] << 16 | uint32_t(vFrame[6]) << 24;
    return std::make_pair(dwAddress, size_t(vFrame[7] | vFrame[8] << 8));
}
} // namespace

int CKordexFunc::WriteOwned(uint32_t dwAddress, std::span<const uint8_t> owned,
                            uint32_t dwTimeoutMs)
{
    const int nCount = static_cast<int>(owned.size());
    if (nCount <= 0 || nCount > KordexFrame::s_nMaxWriteData)
        return 0;
    const std::vector<uint8_t> vNamed = FieldCatalog::NamedBits(dwAddress, owned.size());
    bool bShared = false;
    for (size_t i = 0; i < owned.size(); ++i)
        bShared = bShared || (vNamed[i] & ~owned[i]) != 0;
    if (!bShared)
        return WriteRange(dwAddress, nCount, dwTimeoutMs);

    IKordexLink* pLink = ActiveLink();
    if (pLink == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> lockInfo(pLink->InfoLock());
    const stKORDEXCONFIG* pConfig = &pLink->Info().stConfig;
    const uint8_t* pFirst = RegisterPtr(pConfig, dwAddress);
    const uint8_t* pLast = RegisterPtr(pConfig, dwAddress + uint32_t(nCount) - 1);
    if (pFirst == nullptr || pLast == nullptr || pLast - pFirst != nCount - 1)
        return 0;

    stMERGE merge{dwAddress, std::vector<uint8_t>(owned.begin(), owned.end()), dwTimeoutMs};
    std::lock_guard<std::mutex> lock(m_mtxMerge);
    if (m_pMergeLink != nullptr && m_pMergeLink != pLink)
    {
        m_pMergeLink = nullptr;
        m_merge.reset();
        m_dqHeld.clear();
    }
    if (m_pMergeLink == nullptr)
        return StartMerge(*pLink, std::move(merge));
    // A second change of the same registers joins the write still waiting for them, unless a
    // whole write of them was queued in between (it must stay behind the first).
    auto join = [&](stMERGE& waiting)
    {
        for (size_t i = 0; i < owned.size(); ++i)
            waiting.vOwned[i] |= owned[i];
        waiting.dwTimeoutMs = std::max(waiting.dwTimeoutMs, dwTimeoutMs);
        return 1;
    };
    for (auto it = m_dqHeld.rbegin(); it != m_dqHeld.rend(); ++it)
    {
        if (it->merge)
        {
            if (it->merge->dwAddress == dwAddress && it->merge->vOwned.size() == owned.size())
                return join(*it->merge);
            if (!Overlap(it->merge->dwAddress, it->merge->vOwned.size(), dwAddress, owned.size()))
                continue;
        }
        else if (const auto range = WriteRangeOf(it->nMsg, it->vFrame);
                 !range || !Overlap(range->first, range->second, dwAddress, owned.size()))
        {
            continue;
        }
        m_dqHeld.push_back({KMSG_WRITE, {}, dwTimeoutMs, std::move(merge)});
        return 1;
    }
    if (m_merge && m_merge->dwAddress == dwAddress && m_merge->vOwned.size() == owned.size())
        return join(*m_merge);
    m_dqHeld.push_back({KMSG_WRITE, {}, dwTimeoutMs, std::move(merge)});
    return 1;
}

bool CKordexFunc::IsMerging() const
{
    std::lock_guard<std::mutex> lock(m_mtxMerge);
    return m_pMergeLink != nullptr;
}

void CKordexFunc::ForgetMergedAnswer(uint32_t dwAddress, size_t nCount)
{
    std::lock_guard<std::mutex> lock(m_mtxMerge);
    ForgetMergedAnswerLocked(dwAddress, nCount);
}

void CKordexFunc::ForgetMergedAnswerLocked(uint32_t dwAddress, size_t nCount)
{
    // Once the register is asked for again, an answer with those bytes may be the controller's.
    if (m_lastMerged &&
        Overlap(m_lastMerged->dwAddress, m_lastMerged->vBytes.size(), dwAddress, nCount))
        m_lastMerged.reset();
}

int CKordexFunc::StartMerge(IKordexLink& link, stMERGE merge)
{
    ForgetMergedAnswerLocked(merge.dwAddress, merge.vOwned.size());
    uint8_t abyFrame[11];
    abyFrame[2] = CommandTable::RequestCode(KMSG_READ);
    PutLe32(abyFrame + 3, merge.dwAddress);
    abyFrame[7] = static_cast<uint8_t>(merge.vOwned.size());
    abyFrame[8] = static_cast<uint8_t>(merge.vOwned.size() >> 8);
    KordexFrame::MakeFrame(abyFrame, sizeof(abyFrame), link.Info().stIdent.byAddress);
    if (link.TxD(KMSG_READ, sizeof(abyFrame), abyFrame, KTIMEOUT_DEFAULT) != 1)
    {
        // The link takes nothing (closed): what waited goes with it.
        m_pMergeLink = nullptr;
        m_merge.reset();
        m_dqHeld.clear();
        return 0;
    }
    m_pMergeLink = &link;
    m_merge = std::move(merge);
    return 1;
}

int64_t CKordexFunc::OnReadAnswer(IKordexLink& link, stKORDEXCONFIG& config, uint32_t dwAddress,
                                  int nCount, const uint8_t* pFresh)
{
    std::lock_guard<std::mutex> lock(m_mtxMerge);
    if (m_lastMerged && nCount > 0)
    {
        const stMERGEDANSWER& last = *m_lastMerged;
        const bool bCopy = last.pLink == &link && last.dwAddress == dwAddress &&
                           last.vBytes.size() == size_t(nCount) &&
                           std::equal(last.vBytes.begin(), last.vBytes.end(), pFresh);
        // Taken once: a later answer with the same bytes is the controller's own.
        if (bCopy || Overlap(last.dwAddress, last.vBytes.size(), dwAddress, size_t(nCount)))
            m_lastMerged.reset();
        if (bCopy)
            return -1;
    }
    if (m_pMergeLink != &link || nCount <= 0)
    {
        ::StoreRegisters(&config, nCount, dwAddress, pFresh);
        return -1;
    }
    // Bits changed in the record but not yet handed to the link stay as the program set them:
    // the merged writes' own bits and the bytes of the writes waiting behind them.
    std::vector<uint8_t> vKeep(size_t(nCount), 0);
    auto keep = [&](uint32_t dwFrom, size_t nFrom, const uint8_t* pMask)
    {
        for (size_t i = 0; i < nFrom; ++i)
            if (dwFrom + i >= dwAddress && dwFrom + i - dwAddress < vKeep.size())
                vKeep[dwFrom + i - dwAddress] |= pMask != nullptr ? pMask[i] : 0xFF;
    };
    if (m_merge)
        keep(m_merge->dwAddress, m_merge->vOwned.size(), m_merge->vOwned.data());
    for (const stHELD& held : m_dqHeld)
    {
        if (held.merge)
            keep(held.merge->dwAddress, held.merge->vOwned.size(), held.merge->vOwned.data());
        else if (const auto range = WriteRangeOf(held.nMsg, held.vFrame))
            keep(range->first, range->second, nullptr);
    }
    std::vector<uint8_t> vOld(size_t(nCount), 0);
    for (int i = 0; i < nCount; ++i)
        if (const uint8_t* p = RegisterPtr(&config, dwAddress + uint32_t(i)))
            vOld[size_t(i)] = *p;
    ::StoreRegisters(&config, nCount, dwAddress, pFresh);
    for (int i = 0; i < nCount; ++i)
        if (uint8_t* p = RegisterPtr(&config, dwAddress + uint32_t(i));
            p != nullptr && vKeep[size_t(i)] != 0)
            *p = static_cast<uint8_t>((*p & ~vKeep[size_t(i)]) |
                                      (vOld[size_t(i)] & vKeep[size_t(i)]));

    if (!m_merge || m_merge->dwAddress != dwAddress || m_merge->vOwned.size() != size_t(nCount))
        return -1;
    // The merged write: the controller's bytes with this write's bits in place (a write still
    // waiting brings its own bits itself).
    std::vector<uint8_t> vData(static_cast<size_t>(nCount), 0);
    for (size_t i = 0; i < vData.size(); ++i)
        vData[i] = static_cast<uint8_t>((pFresh[i] & ~m_merge->vOwned[i]) |
                                        (vOld[i] & m_merge->vOwned[i]));
    auto vFrame = BlockFrame(KMSG_WRITE, dwAddress, vData.data(), nCount);
    KordexFrame::MakeFrame(vFrame.data(), static_cast<int>(vFrame.size()),
                           link.Info().stIdent.byAddress);
    const uint32_t dwTimeoutMs = m_merge->dwTimeoutMs;
    m_lastMerged = stMERGEDANSWER{&link, dwAddress, std::vector<uint8_t>(pFresh, pFresh + nCount)};
    m_merge.reset();
    m_pMergeLink = nullptr;
    link.TxD(KMSG_WRITE, static_cast<int>(vFrame.size()), vFrame.data(), dwTimeoutMs);
    // Then what waited, in order, up to the next merged write, which waits for its own read.
    while (!m_dqHeld.empty())
    {
        stHELD held = std::move(m_dqHeld.front());
        m_dqHeld.pop_front();
        if (held.merge)
        {
            StartMerge(link, std::move(*held.merge));
            break;
        }
        link.TxD(held.nMsg, static_cast<int>(held.vFrame.size()), held.vFrame.data(),
                 held.dwTimeoutMs);
    }
    return int64_t(dwAddress & 0xFFFF) | int64_t(nCount) << 16;
}

void CKordexFunc::DropMerge()
{
    std::lock_guard<std::mutex> lock(m_mtxMerge);
    m_pMergeLink = nullptr;
    m_merge.reset();
    m_lastMerged.reset();
    m_dqHeld.clear();
}
