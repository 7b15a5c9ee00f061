/*
 * Reads typed integers leniently and brings them into the spin box's range. Validation lets an
 * unfinished or out-of-range number stand while typing, and the fix-up clamps it when the edit is
 * left. These two, the text conversion and the early commit share one parser, so they agree on
 * what a text means.
 */
#include "utility/controls/IntSpinBox.h"

#include <algorithm>
#include <climits>

#include <QLineEdit>

CIntSpinBox::CIntSpinBox(QWidget* pParent) : QSpinBox(pParent)
{
    // Typing must not write a half-typed number: the value follows the text only when the edit
    // is left or Enter is pressed.
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

// On false nValue is left as it was; the fix-up and the text conversion rely on this to keep the
// current value.
bool CIntSpinBox::ParseSaturating(const QString& strText, qint64& nValue)
{
    const QString strTrim = strText.trimmed();
    int i = 0;
    bool bNegative = false;
    if (i < strTrim.size() && (strTrim[i] == u'-' || strTrim[i] == u'+'))
        bNegative = strTrim[i++] == u'-';
    qint64 nNumber = 0;
    int nDigits = 0;
    // Capped after each digit, so no length of text overflows 64 bits; the cap is one above
    // INT_MAX because -2147483648 needs it.
    for (; i < strTrim.size() && strTrim[i].isDigit(); ++i, ++nDigits)
        nNumber = std::min<qint64>(nNumber * 10 + strTrim[i].digitValue(), qint64(INT_MAX) + 1);
    if (nDigits == 0)
        return false;
    nValue = std::clamp<qint64>(bNegative ? -nNumber : nNumber, INT_MIN, INT_MAX);
    return true;
}

QValidator::State CIntSpinBox::validate(QString& strText, int&) const
{
    const QString strTrim = strText.trimmed();
    if (strTrim.isEmpty() || strTrim == u"-" || strTrim == u"+")
        return QValidator::Intermediate;
    for (int i = 0; i < strTrim.size(); ++i)
        if (!strTrim[i].isDigit() && !(i == 0 && (strTrim[i] == u'-' || strTrim[i] == u'+')))
            return QValidator::Invalid;
    qint64 nValue = 0;
    ParseSaturating(strTrim, nValue);
    // Past a limit is only Intermediate: with 0 to 100, 250 can be typed and the fix-up turns it
    // into 100.
    return nValue >= minimum() && nValue <= maximum() ? QValidator::Acceptable
                                                      : QValidator::Intermediate;
}

void CIntSpinBox::fixup(QString& strText) const
{
    qint64 nValue = value();
    ParseSaturating(strText, nValue);
    strText = textFromValue(static_cast<int>(std::clamp<qint64>(nValue, minimum(), maximum())));
}

int CIntSpinBox::valueFromText(const QString& strText) const
{
    qint64 nValue = value();
    ParseSaturating(strText, nValue);
    return static_cast<int>(std::clamp<qint64>(nValue, minimum(), maximum()));
}

bool CIntSpinBox::Commit(bool bFinal)
{
    qint64 nValue = 0;
    if (!ParseSaturating(cleanText(), nValue))
        return false;
    // A number past a limit may still be in the middle of an edit, so only the final commit clamps
    // it.
    if (!bFinal && (nValue < minimum() || nValue > maximum()))
        return false;
    setValue(static_cast<int>(std::clamp<qint64>(nValue, minimum(), maximum())));
    return true;
}
