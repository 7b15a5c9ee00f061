#include "utility/shell/LinkIndicator.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "protocol/KordexFunc.h"
#include "utility/base/Announcer.h"
#include "utility/base/LangText.h"

CLinkIndicator::CLinkIndicator(QLabel& label) : m_label(label) {}

int CLinkIndicator::ReadProgress(int nReadIndex)
{
    // Adding half the divisor first rounds half up in whole numbers: with 8 entries, index 1 gives
    // (200 + 8) / 16 = 13 for 12.5 percent.
    return (nReadIndex * 200 + g_nReadAllEntries) / (2 * g_nReadAllEntries);
}

void CLinkIndicator::Begin(const char* pszPlaceKey, const QString& strPlaceArg)
{
    // Only the pointer is kept, so the key must outlive its use here, as a string literal does.
    m_pszPlaceKey = pszPlaceKey;
    m_strPlaceArg = strPlaceArg;
    m_bAnswered = false;
    SetState(EState::Searching);
}

void CLinkIndicator::SetState(EState eState)
{
    const bool bChanged = eState != m_eState;
    m_eState = eState;
    Show();
    // Where the link has come to is spoken as a notice, and by the bar's control that has the
    // focus (its description changed with Show): a screen reader drops notices while pages
    // that lock or unlock flood it with events, and says a change of the same object's
    // description only once. The steps on the way are only shown.
    if (bChanged && eState != EState::Searching && eState != EState::Reading)
        Announcer::Say(&m_label, Text());
}

void CLinkIndicator::Follow(int nMsg, int32_t nResult, bool bLinked)
{
    if ((nMsg == KMSG_CONNECT && nResult == 1) || nMsg == KMSG_READ)
        m_bAnswered = true;
    if (m_eState == EState::Searching && m_bAnswered && bLinked)
        SetState(EState::Reading);
}

QString CLinkIndicator::Place() const
{
    if (m_pszPlaceKey == nullptr)
        return {};
    if (m_strPlaceArg.isEmpty())
        return LangText::Text(m_pszPlaceKey);
    return LangText::Format(m_pszPlaceKey, m_strPlaceArg);
}

QString CLinkIndicator::Text() const
{
    const QString strPlace = Place();
    switch (m_eState)
    {
    case EState::Idle:
        return LangText::Text("IDS_LINK_IDLE");
    case EState::Searching:
        return LangText::Format("IDS_LINK_SEARCHING", strPlace);
    case EState::Reading:
        // The status line shows how far the read has come; one figure is enough.
        return LangText::Format("IDS_LINK_READING", strPlace);
    case EState::Ready:
        return LangText::Format("IDS_LINK_READY", strPlace);
    case EState::Lost:
        return LangText::Format("IDS_LINK_LOST", strPlace);
    case EState::NotFound:
        return LangText::Format("IDS_LINK_NOTFOUND", strPlace);
    }
    return {};
}

void CLinkIndicator::Show()
{
    QColor clr(90, 90, 90);
    switch (m_eState)
    {
    case EState::Searching:
    case EState::Reading:
        clr = QColor(0, 0, 153);
        break;
    case EState::Ready:
        clr = QColor(0, 120, 40);
        break;
    case EState::Lost:
    case EState::NotFound:
        clr = QColor(200, 0, 0);
        break;
    case EState::Idle:
        break;
    }
    QPalette pal = m_label.palette();
    pal.setColor(QPalette::WindowText, clr);
    m_label.setPalette(pal);
    m_label.setText(QStringLiteral("\u25CF ") + Text());
    // Not every step of the reading: a screen reader would say each one.
    if (m_eState != EState::Reading)
        for (QWidget* pWidget : m_vDescribed)
            pWidget->setAccessibleDescription(Text());
}
