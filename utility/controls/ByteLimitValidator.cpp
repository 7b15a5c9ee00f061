/*
 * Measures text by its UTF-8 length, either to refuse an edit or to shorten a text to the limit.
 */
#include "utility/controls/ByteLimitValidator.h"

CByteLimitValidator::CByteLimitValidator(int nMaxBytes, QObject* pParent)
    : QValidator(pParent), m_nMaxBytes(nMaxBytes)
{
}

QValidator::State CByteLimitValidator::validate(QString& strText, int&) const
{
    // Invalid makes the line edit reject the change at once, where Intermediate would let it
    // stand.
    return strText.toUtf8().size() <= m_nMaxBytes ? Acceptable : Invalid;
}

QString CByteLimitValidator::Fit(const QString& strText, int nMaxBytes)
{
    QString strFit;
    int nBytes = 0;
    for (qsizetype i = 0; i < strText.size();)
    {
        // A surrogate pair is one character.
        const qsizetype nLen =
            strText[i].isHighSurrogate() && i + 1 < strText.size() ? 2 : 1;
        const QString strChar = strText.mid(i, nLen);
        const int nCharBytes = int(strChar.toUtf8().size());
        // With a limit of 4, two Hangul syllables of 3 bytes each give only the first, never part
        // of the second.
        if (nBytes + nCharBytes > nMaxBytes)
            break;
        strFit += strChar;
        nBytes += nCharBytes;
        i += nLen;
    }
    return strFit;
}
