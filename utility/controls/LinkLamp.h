#pragma once

#include <QWidget>

// A 16 x 16 lamp drawn in code: a green square while a link is up, a grey one while it is down.
class CLinkLamp : public QWidget
{
    Q_OBJECT

public:
    static constexpr int s_nSize = 16;

    explicit CLinkLamp(QWidget* pParent = nullptr);

    void SetOn(bool bOn);
    bool IsOn() const { return m_bOn; }
    QSize sizeHint() const override { return {s_nSize, s_nSize}; }
    // The lamp's face colour in a state.
    static QColor FaceColour(bool bOn);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    bool m_bOn = false;
};
