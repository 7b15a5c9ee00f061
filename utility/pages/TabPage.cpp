/*
 * Ties a page to its numeric dialog id, which doubles as the object name, and looks the title up
 * anew on each call.
 */
#include "utility/pages/TabPage.h"

#include "utility/base/LangText.h"

CTabPage::CTabPage(CKordexFunc* pFunc, int nDialogId, const char* pszTitleKey, QWidget* pParent)
    : CBoundWidget(pFunc, pParent), m_nDialogId(nDialogId), m_pszTitleKey(pszTitleKey)
{
    setObjectName(QString::number(nDialogId));
}

CTabPage::~CTabPage() = default;

QString CTabPage::Title() const
{
    return LangText::Text(m_pszTitleKey);
}
