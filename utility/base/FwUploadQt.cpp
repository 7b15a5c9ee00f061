/*
 * Turns the upload engine's callbacks into Qt signals on this object's thread. The constructor
 * hooks the progress and state callbacks, Start() resets the progress filter and hands over the
 * image, and the Take methods feed block answers back while blocks are being sent.
 */
#include "utility/base/FwUploadQt.h"

#include <QPointer>
#include <QThread>

namespace
{
// Runs fn on the object's thread: at once when called there, else queued. Nothing runs once
// the object is gone.
template <typename Fn> void OnObjectThread(QObject* pObject, Fn fn)
{
    // On the object's own thread the signal is emitted before the engine's call returns, so slots
    // run inside that call.
    if (QThread::currentThread() == pObject->thread())
        fn();
    else
        QMetaObject::invokeMethod(pObject, std::move(fn), Qt::QueuedConnection);
}
} // namespace

CFwUploadQt::CFwUploadQt(CKordexFunc& func, QObject* pParent) : QObject(pParent), m_upload(func)
{
    // Answers reach the window's thread, where the next block may be queued at once.
    m_upload.SetSendOnReply(true);
    m_upload.SetProgress(
        [this](uint32_t dwPosition, uint32_t dwBlocks)
        {
            // With 1000 blocks the step changes every 5 blocks: position 5 gives 1, position 9
            // still 1. The 64-bit product keeps large positions from overflowing.
            const int nStep = dwBlocks == 0 ? 0 : int(uint64_t(dwPosition) * 200 / dwBlocks);
            if (m_nProgressStep.exchange(nStep) == nStep)
                return;
            QPointer<CFwUploadQt> pSelf(this);
            OnObjectThread(this,
                           [pSelf, dwPosition, dwBlocks]
                           {
                               if (pSelf)
                                   emit pSelf->Progress(dwPosition, dwBlocks);
                           });
        });
    m_upload.SetStateChanged(
        [this](CFwUpload::eSTATE eState, int nStatus)
        {
            QPointer<CFwUploadQt> pSelf(this);
            OnObjectThread(this,
                           [pSelf, eState, nStatus]
                           {
                               if (pSelf)
                                   emit pSelf->StateChanged(int(eState), nStatus);
                           });
        });
}

CFwUploadQt::~CFwUploadQt()
{
    // Both callbacks capture this object, so the engine is stopped before they are emptied.
    m_upload.Stop();
    m_upload.SetProgress({});
    m_upload.SetStateChanged({});
}

int CFwUploadQt::Start(const CSTM32Fw& fw)
{
    // No real step is -1, so the first report of a new upload passes the filter even at position
    // 0.
    m_nProgressStep = -1;
    return m_upload.Start(fw);
}

bool CFwUploadQt::IsRunning() const
{
    const CFwUpload::eSTATE eState = m_upload.State();
    return eState == CFwUpload::FWU_SENDING || eState == CFwUpload::FWU_FINISHING;
}

// False also while the engine is finishing, although IsRunning() is true then.
bool CFwUploadQt::TakeBlockAnswer(uint32_t dwNextOffset)
{
    if (m_upload.State() != CFwUpload::FWU_SENDING)
        return false;
    m_upload.OnBlockReply(dwNextOffset);
    return true;
}

bool CFwUploadQt::TakeBlockTimeout()
{
    if (m_upload.State() != CFwUpload::FWU_SENDING)
        return false;
    m_upload.OnBlockTimeout();
    return true;
}
