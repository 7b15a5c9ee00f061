#pragma once

#include <QColor>
#include <QWidget>

// A small round lamp drawn in code: a filled disc while on, a grey ring while off. Its tooltip
// says what the state means.
class CStateLamp : public QWidget
{
    Q_OBJECT

public:
    explicit CStateLamp(QWidget* pParent = nullptr);

    void SetOn(bool bOn);
    bool IsOn() const { return m_bOn; }
    void SetOnColour(const QColor& clr);

    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    bool m_bOn = false;
    QColor m_clrOn{0, 160, 70};
};
