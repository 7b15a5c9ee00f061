#pragma once

#include <atomic>
#include <cstdint>

#include <QObject>

#include "protocol/firmware/FwUpload.h"

class CKordexFunc;

// The firmware engine for a window: the upload's reports, made on its worker or on the thread
// that feeds the answers, arrive as signals on the thread this object lives on, so a page only
// shows them. Progress comes in half-percent steps, so a fast upload does not flood the event
// queue with one report a block.
class CFwUploadQt : public QObject
{
    Q_OBJECT

public:
    explicit CFwUploadQt(CKordexFunc& func, QObject* pParent = nullptr);
    // The worker is gone before the reports are taken away; what it queued finds no receiver.
    ~CFwUploadQt() override;

    // Starts sending the image (see CFwUpload::Start); the image stays unchanged until the
    // upload ends or is stopped.
    int Start(const CSTM32Fw& fw);
    void Stop() { m_upload.Stop(); }
    CFwUpload::eSTATE State() const { return m_upload.State(); }
    // Blocks going out or the finish answer awaited.
    bool IsRunning() const;
    // Any thread: a block answer or a block timeout while blocks are going out is taken here
    // (true); otherwise false, and the notice goes its usual way.
    bool TakeBlockAnswer(uint32_t dwNextOffset);
    bool TakeBlockTimeout();
    // The engine itself: the other answers are fed into it, tests shorten its silence limit.
    CFwUpload& Engine() { return m_upload; }

signals:
    void Progress(uint32_t dwPosition, uint32_t dwBlocks);
    void StateChanged(int eState, int nStatus);

private:
    CFwUpload m_upload;
    // Progress reported last, in half percent: the answers' thread posts only a change.
    std::atomic<int> m_nProgressStep{-1};
};
