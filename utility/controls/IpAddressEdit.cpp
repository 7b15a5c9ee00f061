/*
 * Converts between four address bytes and dotted text. The validator admits partial addresses such
 * as "1.2" during typing, and Parse decides whether the text is complete when Address is called.
 * Format and Parse both pair the empty text with four zero bytes, so that address survives a round
 * trip.
 */
#include "utility/controls/IpAddressEdit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>

CIpAddressEdit::CIpAddressEdit(QWidget* pParent) : QLineEdit(pParent)
{
    // Up to four groups of up to three digits while typing; the groups are checked when read.
    static const QRegularExpression s_re(QStringLiteral("^(\\d{0,3}(\\.\\d{0,3}){0,3})?$"));
    setValidator(new QRegularExpressionValidator(s_re, this));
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
    const QString strTrimmed = strText.trimmed();
    // An empty edit is a valid address of zeros, distinct from the nullopt that stands for
    // unreadable text.
    if (strTrimmed.isEmpty())
        return Bytes{};
    const QStringList lstParts = strTrimmed.split(u'.');
    if (lstParts.size() != 4)
        return std::nullopt;
    Bytes aby{};
    for (int i = 0; i < 4; ++i)
    {
        bool bOk = false;
        const uint nValue = lstParts[i].toUInt(&bOk);
        // toUInt fails on an empty group, as in "1..2.3", and the length test refuses "0001",
        // which would otherwise read as 1.
        if (!bOk || nValue > 255 || lstParts[i].size() > 3)
            return std::nullopt;
        aby[size_t(i)] = static_cast<uint8_t>(nValue);
    }
    return aby;
}
