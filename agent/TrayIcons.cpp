/*
 * Paints the state pictures on a 64 x 64 grid that is scaled to the requested size. Draw chooses
 * the screen colour and badge by icon number and lets the helpers paint monitor, badge and sign in
 * that order, each over the last. Icon collects six sizes of one picture into a QIcon. An unknown
 * number gives a null image, and from that an empty icon.
 */
#include "agent/TrayIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace TrayIcons
{
namespace
{
// A monitor on a stand; the screen colour and a badge in the lower right tell the state.
void DrawMonitor(QPainter& p, const QColor& crScreen)
{
    // Pen and brush stay set on the shared painter, so each helper sets its own before drawing.
    p.setPen(QPen(QColor(40, 48, 60), 3));
    p.setBrush(QColor(70, 80, 96));
    p.drawRoundedRect(QRectF(4, 8, 56, 38), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(crScreen);
    p.drawRoundedRect(QRectF(9, 13, 46, 28), 2, 2);
    p.setBrush(QColor(70, 80, 96));
    p.drawRect(QRectF(27, 46, 10, 6));
    p.drawRoundedRect(QRectF(18, 52, 28, 5), 2, 2);
}

void DrawBadge(QPainter& p, const QColor& crFill)
{
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(crFill);
    // The circle is centred on (48, 44); the signs are laid out around that point and must move
    // with it.
    p.drawEllipse(QRectF(34, 30, 28, 28));
}

void DrawCheck(QPainter& p)
{
    p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(41, 44);
    path.lineTo(46, 50);
    path.lineTo(55, 38);
    p.drawPath(path);
}

void DrawCross(QPainter& p)
{
    p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(42, 38), QPointF(54, 50));
    p.drawLine(QPointF(54, 38), QPointF(42, 50));
}

void DrawPowerSign(QPainter& p)
{
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // An open ring with a bar through its gap.
    p.drawArc(QRectF(40, 37, 16, 16), 125 * 16, 290 * 16);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // ring runs from 125 over 290 degrees to 415, which is 55, and leaves a 70 degree gap around
    // the top for this bar.
    p.drawLine(QPointF(48, 34), QPointF(48, 44));
}

void DrawSearchDots(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(41 + i * 7, 44), 2.6, 2.6);
}
} // namespace

QImage Draw(int nIconId, int nSize)
{
    QImage img(nSize, nSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before painting.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 16 the factor is 0.25, so a pen 3 units wide covers 0.75 pixel.
    p.scale(nSize / 64.0, nSize / 64.0);
    switch (nIconId)
    {
    case s_nStart:
        DrawMonitor(p, QColor(150, 160, 175));
        break;
    case s_nSearching:
        DrawMonitor(p, QColor(120, 170, 230));
        DrawBadge(p, QColor(37, 87, 255));
        DrawSearchDots(p);
        break;
    case s_nConnected:
        DrawMonitor(p, QColor(120, 200, 140));
        DrawBadge(p, QColor(30, 150, 60));
        DrawCheck(p);
        break;
    case s_nShutdown:
        DrawMonitor(p, QColor(250, 200, 120));
        DrawBadge(p, QColor(235, 120, 0));
        DrawPowerSign(p);
        break;
    case s_nError:
        DrawMonitor(p, QColor(150, 160, 175));
        DrawBadge(p, QColor(215, 30, 30));
        DrawCross(p);
        break;
    default:
        p.end();
        return QImage();
    }
    // Painting must be finished before the image is handed out.
    p.end();
    return img;
}

QIcon Icon(int nIconId)
{
    QIcon icon;
    for (const int nSize : {16, 22, 24, 32, 48, 64})
    {
        const QImage img = Draw(nIconId, nSize);
        if (img.isNull())
            return QIcon();
        icon.addPixmap(QPixmap::fromImage(img));
    }
    return icon;
}
} // namespace TrayIcons
