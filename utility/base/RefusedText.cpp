/*
 * Judges typed text and shows a refusal on its box. Reason, AddressReason and HexByteReason return
 * an empty string for acceptable text and otherwise the sentence to show; Check passes such a
 * string on to Mark or Clear. The refused state, the reason and the box's own tooltip live as
 * dynamic properties on the widget, so no table has to follow the boxes' lifetime. Mark reports
 * through Say, which sends a status tip and a spoken notice.
 */
#include "utility/base/RefusedText.h"

#include <algorithm>

#include <QCoreApplication>
#include <QLineEdit>
#include <QStatusTipEvent>

#include "common/AddressText.h"
#include "common/HexDigit.h"
#include "utility/base/Announcer.h"
#include "utility/base/LangText.h"

namespace RefusedText
{
namespace
{
constexpr const char* s_pszReasonProperty = "refusedReason";
constexpr const char* s_pszOwnTipProperty = "ownTip";
const QColor s_clrRefused(255, 208, 208);

// A refusal never depends on a language file: without its text the built-in one says why.
QString Why(const char* pszKey, const char* pszBuiltIn, const QString& strText = {})
{
    QString strTemplate = LangText::Text(pszKey);
    if (strTemplate.isEmpty())
        strTemplate = QString::fromUtf8(pszBuiltIn);
    // A template without "%s" is used as it stands; FormatText would count the argument as one too
    // many.
    return strTemplate.contains(QLatin1String("%s"))
               ? LangText::FormatText(strTemplate, {LangText::MakeFormatArg(strText)})
               : strTemplate;
}
constexpr const char* s_pszAddressBad = "\"%s\" is no address: write four numbers from 0 to 255 "
                                        "with dots between them, such as 192.168.0.10.";
constexpr const char* s_pszAddressEmpty = "An address is needed here: four numbers from 0 to 255 "
                                          "with dots between them, such as 192.168.0.10.";
constexpr const char* s_pszHostBad = "\"%s\" is neither an address nor a host name.";
constexpr const char* s_pszHostEmpty = "The server address is needed here.";
constexpr const char* s_pszHexBad = "\"%s\" is no byte: write two hexadecimal digits, 00 to FF.";
constexpr const char* s_pszHexEmpty = "A byte is needed here: two hexadecimal digits, 00 to FF.";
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
        // substr throws for an offset past the end but shortens a length that runs over it, so
        // just the offset is checked.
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
    // Stored even while the box is refused; the tooltip then keeps the reason, and Clear puts the
    // stored tip back.
    pWidget->setProperty(s_pszOwnTipProperty, strTip);
    if (!pWidget->property("refused").toBool())
        pWidget->setToolTip(strTip);
}

void Mark(QLineEdit* pEdit, const QString& strReason, const QString& strSaid)
{
    if (pEdit == nullptr)
        return;
    QPalette palette = pEdit->palette();
    palette.setColor(QPalette::Base, s_clrRefused);
    pEdit->setPalette(palette);
    pEdit->setToolTip(strReason);
    pEdit->setProperty("refused", true);
    pEdit->setProperty(s_pszReasonProperty, strReason);
    Say(pEdit, strSaid.isEmpty() ? strReason : strSaid);
}

void Clear(QLineEdit* pEdit)
{
    // An unmarked box is left alone, so a palette or tooltip set elsewhere survives a needless
    // Clear.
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

QString AddressReason(const QString& strText, EAddress eRule)
{
    const QString strTrimmed = strText.trimmed();
    // Kept in a variable because strView points into its bytes; a temporary would be gone before
    // the switch.
    const QByteArray utf8 = strTrimmed.toUtf8();
    const std::string_view strView(utf8.constData(), size_t(utf8.size()));
    switch (eRule)
    {
    case EAddress::None:
        return {};
    case EAddress::Optional:
    case EAddress::Required:
        // The two rules differ just here: spaces alone pass as Optional and are refused as
        // Required.
        if (strTrimmed.isEmpty())
            return eRule == EAddress::Optional ? QString()
                                               : Why("IDS_ADDRESS_EMPTY", s_pszAddressEmpty);
        return AddressText::ParseIpv4(strView)
                   ? QString()
                   : Why("IDS_ADDRESS_BAD", s_pszAddressBad, strTrimmed);
    case EAddress::Host:
        if (strTrimmed.isEmpty())
            return Why("IDS_HOST_EMPTY", s_pszHostEmpty);
        return AddressText::IsUsableHost(strView) ? QString()
                                                  : Why("IDS_HOST_BAD", s_pszHostBad, strTrimmed);
    }
    return {};
}

QString HexByteReason(const QString& strText)
{
    const QString strTrimmed = strText.trimmed();
    if (strTrimmed.isEmpty())
        return Why("IDS_HEXBYTE_EMPTY", s_pszHexEmpty);
    // One digit is enough: "7" and "1F" pass, "100" is too long. The test against 0x80 comes
    // before the narrowing to char, which would turn U+0141 into 0x41, the letter A, and let it
    // pass as a digit.
    const bool bDigits =
        strTrimmed.size() <= 2 &&
        std::all_of(strTrimmed.begin(), strTrimmed.end(),
                    [](QChar ch)
                    { return ch.unicode() < 0x80 && HexDigit(char(ch.unicode())) >= 0; });
    return bDigits ? QString() : Why("IDS_HEXBYTE_BAD", s_pszHexBad, strTrimmed);
}

bool Check(QLineEdit* pEdit, const QString& strReason)
{
    if (pEdit == nullptr)
        return false;
    // An empty reason means accepted, so the result of AddressReason or HexByteReason can be
    // passed in directly, and a corrected box loses its mark.
    if (strReason.isEmpty())
    {
        Clear(pEdit);
        return false;
    }
    // The name goes into the status line and the spoken notice alone; the tooltip belongs to the
    // box and keeps the bare reason.
    const QString strName = pEdit->accessibleName();
    Mark(pEdit, strReason,
         strName.isEmpty() ? strReason : strName + QStringLiteral(": ") + strReason);
    return true;
}

void Say(QWidget* pFrom, const QString& strText)
{
    if (pFrom == nullptr || strText.isEmpty())
        return;
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack.
    QStatusTipEvent tip(strText);
    QCoreApplication::sendEvent(pFrom, &tip);
    // Heard as well as shown: the user's focus stays in the box.
    Announcer::Say(pFrom, strText);
}
} // namespace RefusedText
