/*
 * Draws a small square lamp in one of two colours, with the border and edge shades derived from
 * the face colour.
 */
#include "utility/controls/LinkLamp.h"

#include <QPainter>

CLinkLamp::CLinkLamp(QWidget* pParent) : QWidget(pParent)
{
    setFixedSize(s_nSize, s_nSize);
}

void CLinkLamp::SetOn(bool bOn)
{
    if (m_bOn == bOn)
        return;
    m_bOn = bOn;
    update();
}

QColor CLinkLamp::FaceColour(bool bOn)
{
    return bOn ? QColor(40, 200, 60) : QColor(170, 170, 170);
}

void CLinkLamp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // drawRect's outline reaches one pixel beyond the rectangle at the right and bottom, so taking
    // two off there leaves an even one-pixel margin all round.
    const QRect rcFace = rect().adjusted(1, 1, -2, -2);
    painter.fillRect(rcFace, FaceColour(m_bOn));
    painter.setPen(FaceColour(m_bOn).darker(160));
    painter.drawRect(rcFace);
    // A light edge top-left gives the square a little depth.
    painter.setPen(FaceColour(m_bOn).lighter(140));
    painter.drawLine(rcFace.left() + 1, rcFace.top() + 1, rcFace.right() - 1, rcFace.top() + 1);
    painter.drawLine(rcFace.left() + 1, rcFace.top() + 1, rcFace.left() + 1, rcFace.bottom() - 1);
}
