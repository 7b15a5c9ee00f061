#pragma once

#include "utility/base/PageNotices.h"
#include "utility/pages/BoundWidget.h"

// The base of every settings page in the main form's tab control. A page shows the active
// record and writes each change back at once; it never keeps a copy of the settings. Its
// controls carry their numeric ids as object names, and their texts come from the page's
// text table. The form passes the controller's notices to every page (IPageNotices, no-ops
// unless a page needs them).
class CTabPage : public CBoundWidget, public IPageNotices
{
    Q_OBJECT

public:
    CTabPage(CKordexFunc* pFunc, int nDialogId, const char* pszTitleKey,
             QWidget* pParent = nullptr);
    ~CTabPage() override;

    // Builds the controls: layout, fonts, spin ranges and list contents. The form calls it once,
    // right after creating the page.
    virtual void Initialise() = 0;
    // The control texts come from the language file (CBoundWidget::ApplyTexts); the tab title
    // (TitleKey) is set by the form.

    int DialogId() const { return m_nDialogId; }
    const char* TitleKey() const { return m_pszTitleKey; }
    QString Title() const;

private:
    int m_nDialogId;
    const char* m_pszTitleKey;
};
