#pragma once

#include <functional>

#include "utility/pages/TabPage.h"

class QLineEdit;

// An external control protocol page (two instances, rows 1-16 and 17-32): byte strings the
// controller sends to other equipment on its own events. Each row has an output port, a
// trigger, the bytes as command text, serial settings and a test button. A trigger is written
// alone; any other change of a row writes the row's 128 bytes, built by its data box.
class CTabPagePROTOCOL : public CTabPage
{
    Q_OBJECT

public:
    CTabPagePROTOCOL(CKordexFunc* pFunc, int nInstance, QWidget* pParent = nullptr);
    void Initialise() override;
    void ApplyTexts() override;
    void Refresh() override;
    int Instance() const { return m_nInstance; }

    // Row r (0..15) of this page: its row in the controller's table (0..31).
    int TableRow(int nRow) const;

    // The reference file is shown by the desktop's handler for it; tests replace the opener
    // (an empty one gives the handler back).
    using FileOpener = std::function<bool(const QString& strPath)>;
    static void SetFileOpener(FileOpener fnOpen);

protected:
    void OnControl(int nId, EControlEvent eEvent) override;

private:
    void OpenReferenceFile();
    QLineEdit* DataEdit(int nRow) const;

    int m_nInstance;
};
