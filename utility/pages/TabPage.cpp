#include "utility/pages/TabPage.h"

#include <QLabel>
#include <QVBoxLayout>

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

void CTabPage::ApplyTexts()
{
    CBoundWidget::ApplyTexts();
    if (m_pTitleLabel != nullptr)
        m_pTitleLabel->setText(Title());
}

void CTabPage::BuildPlaceholder(int nHeaderId)
{
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(16, 12, 16, 12);
    if (nHeaderId != 0)
        pLayout->addWidget(AddLabel(nHeaderId, ELabelStyle::Header));
    m_pTitleLabel = new QLabel(Title(), this);
    SetLabelStyle(m_pTitleLabel, ELabelStyle::Section);
    pLayout->addWidget(m_pTitleLabel);
    pLayout->addStretch(1);
}
