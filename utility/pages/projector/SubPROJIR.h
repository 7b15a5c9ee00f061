#pragma once

#include <QTimer>

#include "utility/pages/BoundWidget.h"

class QTreeWidget;

// The infrared editor of projector #1: pick one of eight functions and one of four outputs,
// then learn, clear or test; or clear every learned code. The controller keeps the codes; the
// protocol object reads a learned code back when the controller reports it.
class CSubPROJIR : public CBoundWidget
{
    Q_OBJECT

public:
    explicit CSubPROJIR(CKordexFunc* pFunc, QWidget* pParent = nullptr);

    void ApplyTexts() override;
    // The controller's answer to a learning command (learn, clear, clear all): 2 or 0x41
    // done, anything else failed. It is read as the answer to what the editor last asked.
    void OnLearnAnswer(int nStatus);
    // The link ended: no wait goes on and no message of the old link stays.
    void Reset();
    // Buttons as the learning wait wants them: only Cancel while waiting. Called again after
    // anything that enables the editor's controls.
    void ShowWaiting(bool bWaiting);

    // Learning waits for a person at the remote, up to this long, with a Cancel button.
    static constexpr int s_nLearnWaitMs = 20000;
    bool IsLearning() const { return m_eOperation == EOperation::Learn; }
    // The learning wait's end, as if its time ran out (tests). False when none was running.
    bool FireLearnTimeout();
    // The message shown (its language key), or nullptr.
    const char* StatusKey() const { return m_pszStatus; }
    // The checked function row (0..7) and output (0..3), or -1.
    int Function() const;
    int Output() const;
    void PickFunction(int nRow);
    // The IR 1 - IR 4 columns show which codes the controller holds (the record's codes).
    void ShowCodes();
    // A file of the infrared codes (IrCodeFile): written from the record, or taken whole into
    // the record and written to the controller. An empty message: done; else why it was not.
    QString ImportFile(const QString& strPath);
    bool ExportFile(const QString& strPath) const;

protected:
    void OnControl(int nId, EControlEvent eEvent) override;

private:
    void Build();
    void RebuildList();
    void SetStatus(const char* pszKey);
    void EndLearning(const char* pszStatus);
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

    // What the editor last asked the controller, so that its answer is told right.
    enum class EOperation
    {
        None,
        Learn,
        Clear,
        ClearAll,
    };

    QTreeWidget* m_pList = nullptr;
    QTimer m_timerLearn;
    EOperation m_eOperation = EOperation::None;
    int m_nClearAnswers = 0;  // answers still due to a clear all
    bool m_bClearFailed = false;
    const char* m_pszStatus = nullptr;
};
