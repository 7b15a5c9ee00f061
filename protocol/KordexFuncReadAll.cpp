#include "protocol/KordexFunc.h"

#include "common/DebugTrace.h"

// The read-all sequence after an identity answer, and answer timeouts.

void CKordexFunc::StartReadAll(stKORDEXIDENT& ident)
{
    ident.nReadIndex = 0;
    ident.bReadDone = 0;
}

void CKordexFunc::ReadAllStep(int nAddress, bool bRetry)
{
    IKordexLink* pLink = ActiveLink();
    if (pLink == nullptr)
        return;

    int nRead = -1;
    bool bFinish = false;
    {
        std::lock_guard<std::recursive_mutex> lock(pLink->InfoLock());
        stKORDEXIDENT& ident = pLink->Info().stIdent;
        if (nAddress == -1)
        {
            if (!bRetry)
                StartReadAll(ident);
            nRead = ident.nReadIndex;
        }
        else
        {
            if (ident.bReadDone != 0)
                return;
            const int nPos = FindReadAllEntry(static_cast<uint32_t>(nAddress));
            // Only the answer to the entry being read moves the sequence on: a duplicated or
            // late answer (its read was repeated after a timeout) would start a second chain
            // of reads through the rest of the table.
            if (nPos < 0 || nPos != ident.nReadIndex)
                return;
            if (nAddress == g_wReadEndMarker)
            {
                ident.nReadIndex = 0;
                ident.bReadDone = 1;
                bFinish = true;
            }
            else
            {
                ident.nReadIndex = nPos + 1;
                if (ident.nReadIndex >= g_nReadAllEntries)
                    return;
                nRead = ident.nReadIndex;
            }
        }
    }

    if (bFinish)
    {
        uint32_t dwVersion = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(pLink->InfoLock());
            dwVersion = FwVersionValue(pLink->Info().stIdent);
        }
        if (dwVersion >= 0x01090000)
            RequestClock();
        RequestStatus();
        pLink->OnReadAllDone();
        return;
    }
    if (nRead >= 0 && nRead < g_nReadAllEntries)
    {
        const stREADENTRY& entry = GetReadAllEntry(nRead);
        ReadBlock(entry.wAddress, entry.wCount);
    }
}

int CKordexFunc::ReadAllAgain()
{
    IKordexLink* pLink = ActiveLink();
    if (pLink == nullptr)
        return 0;
    {
        std::lock_guard<std::recursive_mutex> lock(pLink->InfoLock());
        stKORDEXIDENT& ident = pLink->Info().stIdent;
        if (ident.byAddress == 0 || ident.bReadDone != 1)
            return 0;
        // The same state the handshake leaves before its read-all: not ready, reading from 0.
        // The status answer after the last read asks for the identity, which makes it ready.
        ident.byAddress = 0;
        StartReadAll(ident);
    }
    const stREADENTRY& entry = GetReadAllEntry(0);
    return ReadBlock(entry.wAddress, entry.wCount);
}

void CKordexFunc::OnRxTimeout(int nMsg)
{
    DebugTrace(true, "OnRxTimeout = 0x%.2X\n", 0);
    IKordexLink* pLink = ActiveLink();
    if (pLink == nullptr)
        return;

    IKordexNotify* pNotify = m_pNotify.load();
    int nRetry = pLink->RetryCount();
    if (nMsg == KMSG_FW_DATA || (nMsg == KMSG_CONNECT && !pLink->WatchesSilence()))
    {
        pLink->SetTimeoutResult(nRetry, true);
        if (pNotify != nullptr)
            pNotify->OnRxTimeout(nMsg);
        return;
    }
    bool bIdentified = false;
    bool bReadDone = false;
    {
        std::lock_guard<std::recursive_mutex> lock(pLink->InfoLock());
        bIdentified = pLink->Info().stIdent.byAddress != 0;
        bReadDone = pLink->Info().stIdent.bReadDone == 1;
    }
    if (pLink->WatchesSilence())
    {
        OnSilenceRule(*pLink, nMsg, nRetry, bIdentified, bReadDone);
        return;
    }
    // A read of the read-all sequence is restarted by the sequence itself. A read after it (a
    // learned infrared code, a confirming read) stays queued, so the retry asks for the same
    // address instead of the sequence's first one.
    if (nMsg == KMSG_READ)
    {
        // Reads are repeated (the counter still counts them): a controller that answers none
        // of several in a row is gone, and the link ends as it does for other commands.
        if (++nRetry >= s_nReadAttempts)
        {
            DropMerge();
            pLink->SetTimeoutResult(0, true);
            if (pNotify != nullptr)
                pNotify->OnRxTimeout(0);
            return;
        }
        if (bReadDone)
        {
            // A read of its own (a confirming read, a page's read): the same frame again.
            pLink->SetTimeoutResult(nRetry, false);
            return;
        }
        pLink->SetTimeoutResult(nRetry, true);
        ReadAllStep(-1, true);
        return;
    }
    if (nMsg == KMSG_IDENTITY && bIdentified)
    {
        if (++nRetry >= 3)
        {
            pLink->SetTimeoutResult(0, true);
            return;
        }
    }
    if (++nRetry < m_nAttempts.load())
    {
        pLink->SetTimeoutResult(nRetry, false);
        return;
    }
    DropMerge();
    pLink->SetTimeoutResult(0, true);
    if (pNotify != nullptr)
        pNotify->OnRxTimeout(0);
}

void CKordexFunc::OnSilenceRule(IKordexLink& link, int nMsg, int nRetry, bool bIdentified,
                                bool bReadDone)
{
    IKordexNotify* pNotify = m_pNotify.load();
    // A repeated identity request is still given up quietly after its second miss.
    if (nMsg == KMSG_IDENTITY && bIdentified && nRetry >= 1)
    {
        link.SetTimeoutResult(0, true);
        return;
    }
    if (link.IsSilent())
    {
        DropMerge();
        link.SetTimeoutResult(0, true);
        if (pNotify != nullptr)
            pNotify->OnRxTimeout(nMsg == KMSG_CONNECT ? KMSG_CONNECT : 0);
        return;
    }
    if (nMsg == KMSG_READ && !bReadDone)
    {
        link.SetTimeoutResult(nRetry + 1, true);
        ReadAllStep(-1, true);
        return;
    }
    link.SetTimeoutResult(nRetry + 1, false);
}
