#include "utility/base/RefusedText.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QStatusTipEvent>

#include "utility/base/Announcer.h"
#include "utility/base/LangText.h"

namespace RefusedText
{
namespace
{
constexpr const char* s_pszReasonProperty = "refusedReason";
constexpr const char* s_pszOwnTipProperty = "ownTip";
const QColor s_clrRefused(255, 208, 208);
} // namespace

QString Reason(const CommandText::stPARSE& parsed, std::string_view strText, size_t nLimit,
               bool bChecksum)
{
    switch (parsed.eResult)
    {
    case CommandText::EParse::Ok:
        return {};
    case CommandText::EParse::BadPiece:
    {
        const std::string_view strPiece = parsed.nOffset < strText.size()
                                              ? strText.substr(parsed.nOffset, parsed.nLength)
                                              : std::string_view{};
        return LangText::Format(bChecksum ? "IDS_CMDTEXT_BADPIECE_CS" : "IDS_CMDTEXT_BADPIECE",
                                std::string(strPiece));
    }
    case CommandText::EParse::TooLong:
        return LangText::Format("IDS_CMDTEXT_TOOLONG", static_cast<int>(nLimit));
    }
    return {};
}

void SetOwnTip(QWidget* pWidget, const QString& strTip)
{
    if (pWidget == nullptr)
        return;
    pWidget->setProperty(s_pszOwnTipProperty, strTip);
    if (!pWidget->property("refused").toBool())
        pWidget->setToolTip(strTip);
}

void Mark(QLineEdit* pEdit, const QString& strReason)
{
    if (pEdit == nullptr)
        return;
    QPalette palette = pEdit->palette();
    palette.setColor(QPalette::Base, s_clrRefused);
    pEdit->setPalette(palette);
    pEdit->setToolTip(strReason);
    pEdit->setProperty("refused", true);
    pEdit->setProperty(s_pszReasonProperty, strReason);
    Say(pEdit, strReason);
}

void Clear(QLineEdit* pEdit)
{
    if (pEdit == nullptr || !IsMarked(pEdit))
        return;
    // Back to what the parent passes down, as before the mark.
    pEdit->setPalette(QPalette());
    pEdit->setToolTip(pEdit->property(s_pszOwnTipProperty).toString());
    pEdit->setProperty("refused", false);
    pEdit->setProperty(s_pszReasonProperty, QString());
}

bool IsMarked(const QLineEdit* pEdit)
{
    return pEdit != nullptr && pEdit->property("refused").toBool();
}

QString ReasonOf(const QLineEdit* pEdit)
{
    return pEdit != nullptr ? pEdit->property(s_pszReasonProperty).toString() : QString();
}

void Say(QWidget* pFrom, const QString& strText)
{
    if (pFrom == nullptr || strText.isEmpty())
        return;
    QStatusTipEvent tip(strText);
    QCoreApplication::sendEvent(pFrom, &tip);
    // Heard as well as shown: the user's focus stays in the box.
    Announcer::Say(pFrom, strText);
}
} // namespace RefusedText
