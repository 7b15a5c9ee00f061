#include "utility/controls/WndPEQ.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "utility/controls/AccessiblePeqCurve.h"

using namespace PeqCurve;

namespace
{
const QColor s_clrCurve(0, 255, 0);
const QColor s_clrHighlight(0, 255, 255);
const QColor s_clrQ(255, 255, 0);

void DrawHandle(QPainter& painter, const stPOINT& pt, const QColor& clr)
{
    painter.setPen(QPen(clr, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(pt.x, pt.y), 1.0, 1.0);
}
} // namespace

CWndPEQ::CWndPEQ(QWidget* pParent) : QWidget(pParent), m_imgBackground(Background())
{
    setFixedSize(s_nColumns, s_nRows);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    AccessiblePeqCurve::Install();
    for (int b = 0; b < s_nBands; ++b)
        SetBand(b, 1000, 10, 0);
}

QImage CWndPEQ::Background()
{
    QImage img(s_nColumns, s_nRows, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter painter(&img);
    const QColor clrMinor(40, 40, 40);
    const QColor clrMajor(90, 90, 90);
    // Levels every 5 dB (20 rows), 0 dB brighter.
    for (int nDb = -25; nDb <= 25; nDb += 5)
    {
        const int y = std::min(s_nZeroRow - 4 * nDb, s_nRows - 1);
        painter.setPen(nDb == 0 ? clrMajor : clrMinor);
        painter.drawLine(0, y, s_nColumns - 1, y);
    }
    // Frequencies 20, 30 ... 90 of every decade; the decades labelled.
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    for (double dDecade = 10.0; dDecade <= 10000.0; dDecade *= 10.0)
        for (int n = 1; n <= 9; ++n)
        {
            const double dHz = dDecade * n;
            if (dHz > Frequencies().back())
                break;
            const int x = ColumnOf(dHz);
            painter.setPen(n == 1 ? clrMajor : clrMinor);
            painter.drawLine(x, 0, x, s_nRows - 1);
            if (n == 1)
            {
                painter.setPen(clrMajor.lighter(160));
                painter.drawText(x + 2, s_nRows - 3, QString::number(int(dDecade)));
            }
        }
    return img;
}

void CWndPEQ::SetBand(int nBand, int nHz, int nQ, int nGain)
{
    if (nBand < 0 || nBand >= s_nBands)
        return;
    const bool bGainChanged = m_aBands[size_t(nBand)].nGain != nGain;
    m_aBands[size_t(nBand)] = {nHz, nQ, nGain};
    BandLevels(nHz, nQ, nGain, m_aLevels[size_t(nBand)]);
    m_aPoints[size_t(nBand)] = BandPoints(nHz, nQ, nGain);
    if (bGainChanged && nBand == m_nHighlight)
        TellGain();
}

void CWndPEQ::SetHighlight(int nBand)
{
    if (nBand == m_nHighlight)
        return;
    m_nHighlight = nBand;
    TellGain();
}

void CWndPEQ::TellGain()
{
    // The curve's value for assistive tools is the chosen band's gain.
    if (!QAccessible::isActive() || m_nHighlight < 0 || m_nHighlight >= s_nBands)
        return;
    QAccessibleValueChangeEvent event(this, m_aBands[size_t(m_nHighlight)].nGain);
    QAccessible::updateAccessibility(&event);
}

void CWndPEQ::AskGain(int nGain)
{
    if (m_nHighlight < 0 || m_nHighlight >= s_nBands)
        return;
    emit CentreDragged(m_nHighlight, m_aBands[size_t(m_nHighlight)].nHz,
                       std::clamp(nGain, s_nMinGain, s_nMaxGain));
}

float CWndPEQ::SumAt(int nColumn) const
{
    float fSum = 0.0f;
    for (const Levels& levels : m_aLevels)
        fSum += levels[size_t(nColumn)];
    return fSum;
}

void CWndPEQ::Render(QPainter& painter) const
{
    painter.drawImage(0, 0, m_imgBackground);
    painter.setPen(QPen(s_clrCurve, 1));
    int nRow = CurveRow(0);
    for (int k = 0; k + 1 < s_nColumns; ++k)
    {
        const int nNext = CurveRow(k + 1);
        painter.drawLine(k, nRow, k + 1, nNext);
        nRow = nNext;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int b = 0; b < s_nBands; ++b)
    {
        const stBANDPOINTS& pts = m_aPoints[size_t(b)];
        DrawHandle(painter, pts.centre, b == m_nHighlight ? s_clrHighlight : QColor(Qt::white));
        DrawHandle(painter, pts.left, s_clrQ);
        DrawHandle(painter, pts.right, s_clrQ);
    }
}

void CWndPEQ::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Render(painter);
    if (hasFocus())
    {
        // Where the keyboard is: a dotted frame round the window.
        painter.setPen(QPen(QColor(Qt::white), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void CWndPEQ::keyPressEvent(QKeyEvent* pEvent)
{
    const int nBand = m_nHighlight;
    const stPOINT& centre = m_aPoints[size_t(std::clamp(nBand, 0, s_nBands - 1))].centre;
    const int nKey = pEvent->key();
    // The centre handle moved by a column or by 4 rows (one decibel), as a drag would move it.
    auto moveCentre = [this, nBand, &centre](int dx, int dy)
    {
        const stVALUES& values = m_aBands[size_t(nBand)];
        const stCENTREDRAG drag = DragCentreBy(centre, values.nHz, values.nGain, dx, dy);
        emit CentreDragged(nBand, drag.nHz, drag.nGain);
    };
    if (nKey >= Qt::Key_1 && nKey < Qt::Key_1 + s_nBands)
        emit BandPressed(nKey - Qt::Key_1);
    else if ((nKey == Qt::Key_PageUp || nKey == Qt::Key_PageDown) &&
             !(pEvent->modifiers() & Qt::ControlModifier))
        emit BandPressed(std::clamp(nBand + (nKey == Qt::Key_PageDown ? 1 : -1), 0, s_nBands - 1));
    else if (nBand < 0 || nBand >= s_nBands)
        QWidget::keyPressEvent(pEvent);
    else if (nKey == Qt::Key_Left || nKey == Qt::Key_Right)
        moveCentre(nKey == Qt::Key_Right ? 1 : -1, 0);
    else if (nKey == Qt::Key_Up || nKey == Qt::Key_Down)
        moveCentre(0, nKey == Qt::Key_Up ? -4 : 4);
    else if (nKey == Qt::Key_Plus || nKey == Qt::Key_Equal || nKey == Qt::Key_Minus)
    {
        const int nQ = std::clamp(m_aBands[size_t(nBand)].nQ + (nKey == Qt::Key_Minus ? -1 : 1),
                                  s_nMinQ, s_nMaxQ);
        emit QDragged(nBand, nQ);
    }
    else
        QWidget::keyPressEvent(pEvent);
}

void CWndPEQ::focusInEvent(QFocusEvent* pEvent)
{
    QWidget::focusInEvent(pEvent);
    update();
}

void CWndPEQ::focusOutEvent(QFocusEvent* pEvent)
{
    QWidget::focusOutEvent(pEvent);
    update();
}

void CWndPEQ::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return;
    const QPoint pt = pEvent->position().toPoint();
    m_nDragBand = -1;
    for (int b = 0; b < s_nBands && m_nDragBand < 0; ++b)
    {
        const stBANDPOINTS& pts = m_aPoints[size_t(b)];
        if (Hits(pts.centre, pt.x(), pt.y()))
            m_nDragKind = DRAG_CENTRE;
        else if (Hits(pts.left, pt.x(), pt.y()))
            m_nDragKind = DRAG_LEFT;
        else if (Hits(pts.right, pt.x(), pt.y()))
            m_nDragKind = DRAG_RIGHT;
        else
            continue;
        m_nDragBand = b;
    }
    if (m_nDragBand >= 0)
    {
        m_ptPress = pt;
        m_pressValue = {m_aBands[size_t(m_nDragBand)].nHz, m_aBands[size_t(m_nDragBand)].nGain};
        m_pressCentre = m_aPoints[size_t(m_nDragBand)].centre;
        emit BandPressed(m_nDragBand);
    }
}

void CWndPEQ::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (m_nDragBand < 0)
        return;
    // A pointer outside the window counts as the window's edge.
    const QPoint pt = pEvent->position().toPoint();
    if (m_nDragKind == DRAG_CENTRE)
    {
        // The handle follows the pointer's movement from where it was grabbed.
        const stCENTREDRAG drag =
            DragCentreBy(m_pressCentre, m_pressValue.nHz, m_pressValue.nGain,
                         pt.x() - m_ptPress.x(), pt.y() - m_ptPress.y());
        emit CentreDragged(m_nDragBand, drag.nHz, drag.nGain);
    }
    else
        emit QDragged(m_nDragBand,
                      DragQ(m_aPoints[size_t(m_nDragBand)].centre.x, pt.x(),
                            m_nDragKind == DRAG_RIGHT));
}

void CWndPEQ::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton)
        m_nDragBand = -1;
}

// --- the frame ---

CPeqFrame::CPeqFrame(QWidget* pParent) : QWidget(pParent), m_pCurve(new CWndPEQ(this))
{
    setFixedSize(s_nWidth, s_nHeight);
    m_pCurve->move(26, 5);
}

void CPeqFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(24, 24, 24));
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(QColor(200, 200, 200));
    const int nHeight = painter.fontMetrics().height() + 1;
    for (int nDb = -25; nDb <= 25; nDb += 5)
        painter.drawText(QRect(0, LevelLabelTop(nDb, 5, nHeight, height()), 24, nHeight),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(nDb));
}
