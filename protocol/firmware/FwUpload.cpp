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
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_pFw = &fw;
        m_dwBlocks = FwPackage::BlockCount(fw.Size());
        m_dwOffset = 0;
        m_dwLength = std::min(FwPackage::s_dwBlockSize, fw.Size());
        // A fresh upload starts with a clean slate, also after a reset by six failures.
        m_nRetry = 0;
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
        m_fnProgress(0, m_dwBlocks);
    SetState(FWU_SENDING);
    m_worker = std::thread(&CFwUpload::Worker, this);
    return 1;
}

void CFwUpload::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_bStop = true;
    }
    m_cvBlock.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    std::lock_guard<std::mutex> lock(m_mtx);
    if (m_eState == FWU_SENDING || m_eState == FWU_FINISHING)
        m_eState = FWU_IDLE;
    m_dwOffset = 0;
    m_dwLength = FwPackage::s_dwBlockSize;
}

void CFwUpload::Worker()
{
    std::unique_lock<std::mutex> lock(m_mtx);
    for (;;)
    {
        if (m_bStop)
            return;
        const uint32_t dwOffset = m_dwOffset;
        const uint32_t dwLength = m_dwLength;
        const uint64_t nWake = m_nWake;
        lock.unlock();
        m_func.FirmwareData(dwOffset, m_pFw->Image() + dwOffset, static_cast<int>(dwLength));
        lock.lock();
        m_cvBlock.wait(lock, [&] { return m_bStop || m_nWake != nWake; });
    }
}

void CFwUpload::Wake()
{
    ++m_nWake;
    m_cvBlock.notify_all();
}

void CFwUpload::OnBlockReply(uint32_t dwNextOffset)
{
    bool bFinish = false;
    bool bFail = false;
    uint32_t dwSize = 0;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        if (m_eState != FWU_SENDING || m_pFw == nullptr)
            return;
        dwSize = m_pFw->Size();
        if (dwNextOffset == m_dwOffset)
        {
            // The controller wants the same block again.
            if (++m_nRetry >= s_nMaxFailures)
                bFail = true;
            else
                Wake();
        }
        else if (dwNextOffset >= dwSize)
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
            Wake();
        }
    }
    if (m_fnProgress)
        m_fnProgress(FwPackage::BlockCount(std::min(dwNextOffset, dwSize)), m_dwBlocks);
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
    }
    Stop();
    SetState(nStatus == 0 ? FWU_DONE : FWU_FAILED, nStatus);
}

void CFwUpload::Fail()
{
    Stop();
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

uint32_t CFwUpload::CurrentOffset() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_dwOffset;
}

int CFwUpload::RetryCount() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_nRetry;
}
