#pragma once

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
    // The controller's answer to a learning command: 2 or 0x41 learned, anything else failed.
    void OnLearnAnswer(int nStatus);
    // The checked function row (0..7) and output (0..3), or -1.
    int Function() const;
    int Output() const;
    void PickFunction(int nRow);

protected:
    void OnControl(int nId, EControlEvent eEvent) override;

private:
    void Build();
    void RebuildList();
    void SetStatus(const char* pszKey);

    QTreeWidget* m_pList = nullptr;
};
