#pragma once

#include <QSpinBox>

// An integer spin box whose edit takes typed numbers the way a technician types them: a number
// past a limit is clamped to it when the edit is left (not thrown away), digits beyond what a
// 32-bit value holds saturate instead of wrapping, and text after the number is ignored.
class CIntSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit CIntSpinBox(QWidget* pParent = nullptr);

    // The leading number of a text, saturated to the 32-bit range; nothing without digits.
    static bool ParseSaturating(const QString& strText, qint64& nValue);
    // Takes the typed text as the value before the edit is left: a number in range at once;
    // with bFinal (the page goes away) a number past a limit too, clamped as leaving the edit
    // would. False when the text holds no number to take.
    bool Commit(bool bFinal);

protected:
    QValidator::State validate(QString& strText, int& nPos) const override;
    void fixup(QString& strText) const override;
    int valueFromText(const QString& strText) const override;
};
