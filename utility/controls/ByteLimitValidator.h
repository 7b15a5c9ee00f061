#pragma once

#include <QValidator>

// Limits an edit's text to the bytes its register field holds in UTF-8 (a character count
// would let a non-Latin text run past the field and be cut when stored).
class CByteLimitValidator : public QValidator
{
    Q_OBJECT

public:
    CByteLimitValidator(int nMaxBytes, QObject* pParent);

    State validate(QString& strText, int& nPos) const override;
    // The longest leading part of a text within nMaxBytes UTF-8 bytes, whole characters only.
    static QString Fit(const QString& strText, int nMaxBytes);

private:
    int m_nMaxBytes;
};
