#include "protocol/firmware/FwUpload.h"

#include <algorithm>

#include "protocol/KordexFrame.h"
#include "protocol/KordexFunc.h"
#include "protocol/firmware/FwPackage.h"

CFwUpload::CFwUpload(CKordexFunc& func) : m_func(func) {}

CFwUpload::~CFwUpload()
{
    Stop();
}

int CFwUpload::Start(const CSTM32Fw& fw)
{
    if (fw.Size() == 0 || m_func.ActiveLink() == nullptr)
        return 0;
    Stop();
    uint32_t dwBlocks = 0;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_pFw = &fw;
        m_dwBlocks = dwBlocks = FwPackage::BlockCount(fw.Size());
        m_dwOffset = 0;
        m_dwLength = std::min(FwPackage::s_dwBlockSize, fw.Size());
        // A fresh upload starts with a clean slate, also after a reset by six failures.
        m_nRetry = 0;
        m_nCopies = 0;
        m_nAnswered = 0;
        m_nStale = 0;
        m_bStop = false;
        m_nWake = 0;
    }
    {
        // Every frame of the upload carries the controller's address.
        auto lock = m_func.LockInfo();
        if (stKORDEXIDENT* pIdent = m_func.GetIdentity())
            pIdent->byAddress = KordexFrame::s_byAddress;
    }
    if (m_fnProgress)
        m_fnProgress(0, dwBlocks);
    SetState(FWU_SENDING);
    // The first block goes out once the worker runs; an answer that ends the upload before
    // then finds the stop flag set and the handle in place.
    std::lock_guard<std::mutex> lock(m_mtx);
    m_worker = std::thread(&CFwUpload::Worker, this);
    return 1;
}

void CFwUpload::Stop()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_bStop = true;
        worker = std::move(m_worker);
    }
    m_cvBlock.notify_all();
    // Joined without the lock: the worker takes it on its way out.
    if (worker.joinable())
        worker.join();
    std::lock_guard<std::mutex> lock(m_mtx);
    if (m_eState == FWU_SENDING || m_eState == FWU_FINISHING)
        m_eState = FWU_IDLE;
}

void CFwUpload::EndWorker()
{
    m_bStop = true;
    m_cvBlock.notify_all();
}

void CFwUpload::SendBlock(const uint8_t* pImage, uint32_t dwOffset, uint32_t dwLength)
{
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        ++m_nCopies;
        m_tpLastSend = std::chrono::steady_clock::now();
    }
    m_func.FirmwareData(dwOffset, pImage + dwOffset, static_cast<int>(dwLength));
}

void CFwUpload::Worker()
{
    std::unique_lock<std::mutex> lock(m_mtx);
    bool bSend = true;
    for (;;)
    {
        if (m_bStop)
            return;
        const uint64_t nWake = m_nWake;
        if (bSend)
        {
            const uint8_t* pImage = m_pFw->Image();
            const uint32_t dwOffset = m_dwOffset;
            const uint32_t dwLength = m_dwLength;
            lock.unlock();
            SendBlock(pImage, dwOffset, dwLength);
            lock.lock();
        }
        const bool bWoken = m_cvBlock.wait_for(lock, std::chrono::milliseconds(m_dwSilenceMs),
                                               [&] { return m_bStop || m_nWake != nWake; });
        bSend = bWoken;
        if (bWoken || m_eState != FWU_SENDING)
            continue;
        // Neither an answer nor a timeout report came: the block counts as failed once more.
        if (m_nRetry + 1 >= s_nMaxFailures)
        {
            m_nRetry = s_nMaxFailures;
            m_bStop = true;
            m_eState = FWU_RESET;
            lock.unlock();
            if (m_fnState)
                m_fnState(FWU_RESET, 0);
            return;
        }
        ++m_nRetry;
        bSend = true;
    }
}

void CFwUpload::Wake()
{
    // Callers hold m_mtx. The worker compares this counter with its own copy, so a spurious
    // wake-up sends nothing.
    ++m_nWake;
    m_cvBlock.notify_all();
}

void CFwUpload::OnBlockReply(uint32_t dwNextOffset)
{
    bool bFinish = false;
    bool bFail = false;
    bool bSend = false;
    const uint8_t* pImage = nullptr;
    uint32_t dwSize = 0;
    uint32_t dwBlocks = 0;
    uint32_t dwOffset = 0;
    uint32_t dwLength = 0;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        if (m_eState != FWU_SENDING || m_pFw == nullptr)
            return;
        pImage = m_pFw->Image();
        dwSize = m_pFw->Size();
        dwBlocks = m_dwBlocks;
        const auto tpNow = std::chrono::steady_clock::now();
        if (dwNextOffset == m_dwOffset)
        {
            if (m_nStale > 0 && tpNow < m_tpStaleUntil && m_nCopies > m_nAnswered)
            {
                // The late answer of a copy of the previous block.
                --m_nStale;
                return;
            }
            // The controller wants the same block again.
            ++m_nAnswered;
            if (++m_nRetry >= s_nMaxFailures)
                bFail = true;
            else
                bSend = true;
        }
        else
        {
            // Every further copy of the block just finished may still be answered: a repeat
            // answer taken for it may have been a duplicate of the answer before.
            m_nStale = std::max(0, m_nCopies - 1);
            m_tpStaleUntil = m_tpLastSend + std::chrono::milliseconds(s_dwReplyMs);
            m_nCopies = 0;
            m_nAnswered = 0;
            if (dwNextOffset >= dwSize)
            {
                bFinish = true;
                m_eState = FWU_FINISHING;
            }
            else
            {
                m_nRetry = 0;
                m_dwOffset = dwNextOffset;
                // A block never runs past the end of the image, whatever offset is asked for.
                m_dwLength = std::min(FwPackage::s_dwBlockSize, dwSize - dwNextOffset);
                bSend = true;
            }
        }
        if (bSend && !m_bSendOnReply)
        {
            Wake();
            bSend = false;
        }
        dwOffset = m_dwOffset;
        dwLength = m_dwLength;
    }
    if (bSend)
        SendBlock(pImage, dwOffset, dwLength);
    if (m_fnProgress)
        m_fnProgress(FwPackage::BlockCount(std::min(dwNextOffset, dwSize)), dwBlocks);
    if (bFail)
        Fail();
    else if (bFinish)
    {
        SetState(FWU_FINISHING);
        m_func.FirmwareEnd(dwSize);
    }
}

void CFwUpload::OnBlockTimeout()
{
    bool bFail = false;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        if (m_eState != FWU_SENDING)
            return;
        // The link gave up on one copy; its answer is no longer expected.
        ++m_nAnswered;
        if (++m_nRetry >= s_nMaxFailures)
            bFail = true;
        else
            Wake();
    }
    if (bFail)
        Fail();
}

void CFwUpload::OnFinishReply(int nStatus)
{
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        if (m_eState != FWU_FINISHING)
            return;
        EndWorker();
    }
    SetState(nStatus == 0 ? FWU_DONE : FWU_FAILED, nStatus);
}

void CFwUpload::Fail()
{
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        EndWorker();
    }
    SetState(FWU_RESET);
}

void CFwUpload::SetState(eSTATE eState, int nStatus)
{
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_eState = eState;
    }
    if (m_fnState)
        m_fnState(eState, nStatus);
}

CFwUpload::eSTATE CFwUpload::State() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_eState;
}

// Stays at the start of the last block after the image is through, as finishing does not advance
// it.
uint32_t CFwUpload::CurrentOffset() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_dwOffset;
}

// Keeps its value after a reset; only progress or a new Start() clears it.
int CFwUpload::RetryCount() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_nRetry;
}

uint32_t CFwUpload::Blocks() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_dwBlocks;
}
