/*
 * Converts between a four-byte address and the text of a line edit. The validator only restrains
 * typing, so a partial text such as "10.0." can stand in the edit. Whether it is an address is
 * decided by the parser when it is read.
 */
#include "utility/controls/IpAddressEdit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>

#include "common/AddressText.h"

CIpAddressEdit::CIpAddressEdit(QWidget* pParent) : QLineEdit(pParent)
{
    // Up to four groups of up to three digits while typing; the groups are checked when read.
    static const QRegularExpression s_re(QStringLiteral("^(\\d{0,3}(\\.\\d{0,3}){0,3})?$"));
    setValidator(new QRegularExpressionValidator(s_re, this));
    // Four groups of three digits and three dots make 15.
    setMaxLength(15);
}

void CIpAddressEdit::SetAddress(const Bytes& abyAddress)
{
    setText(Format(abyAddress));
}

std::optional<CIpAddressEdit::Bytes> CIpAddressEdit::Address() const
{
    return Parse(text());
}

QString CIpAddressEdit::Format(const Bytes& abyAddress)
{
    if (abyAddress == Bytes{})
        return {};
    return QStringLiteral("%1.%2.%3.%4")
        .arg(abyAddress[0])
        .arg(abyAddress[1])
        .arg(abyAddress[2])
        .arg(abyAddress[3]);
}

std::optional<CIpAddressEdit::Bytes> CIpAddressEdit::Parse(const QString& strText)
{
    // Kept in a variable because the view passed below points into its bytes.
    const QByteArray utf8 = strText.trimmed().toUtf8();
    if (utf8.isEmpty())
        return Bytes{};
    return AddressText::ParseIpv4(std::string_view(utf8.constData(), size_t(utf8.size())));
}
