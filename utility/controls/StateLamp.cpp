#include "utility/controls/StateLamp.h"

#include <algorithm>

#include <QPainter>

CStateLamp::CStateLamp(QWidget* pParent) : QWidget(pParent)
{
    setFixedSize(sizeHint());
}

void CStateLamp::SetOn(bool bOn)
{
    if (m_bOn == bOn)
        return;
    m_bOn = bOn;
    update();
}

void CStateLamp::SetOnColour(const QColor& clr)
{
    m_clrOn = clr;
    update();
}

void CStateLamp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int nSide = std::min(width(), height()) - 4;
    const QRectF rc((width() - nSide) / 2.0, (height() - nSide) / 2.0, nSide, nSide);
    if (m_bOn)
    {
        painter.setPen(QPen(m_clrOn.darker(140), 1.5));
        painter.setBrush(m_clrOn);
    }
    else
    {
        painter.setPen(QPen(QColor(150, 150, 150), 1.5));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawEllipse(rc);
}
