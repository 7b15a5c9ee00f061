/*
 * Turns a position in a range into a fraction, from which both the filled width and the percentage
 * text are derived. SetPos repaints at once, and only when NeedsRedraw asks for it; the range,
 * text, template and colour setters leave the repaint to the event loop. paintEvent recomputes
 * everything from the stored members, so these must be set before a repaint is requested.
 */
#include "utility/controls/ProgTextCtrl.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

namespace ProgText
{
double Fraction(int nPosition, int nMin, int nMax)
{
    // An empty or reversed range counts as no progress, which also avoids a division by zero. The
    // result is not clamped: it lies in 0 to 1 only for a position inside the range.
    if (nMax <= nMin)
        return 0.0;
    return static_cast<double>(nPosition - nMin) / static_cast<double>(nMax - nMin);
}

int Percent(double dFraction)
{
    // Truncated, so 0.999 still reads 99 and 100 needs the full range.
    return static_cast<int>(dFraction * 100.0);
}

int BarWidth(int nWidth, double dFraction)
{
    return static_cast<int>(nWidth * dFraction);
}

QString BarText(const QString& strTemplate, const QString& strCustom, double dFraction)
{
    // Custom text comes before the test for 0 %, so it shows even when nothing is filled.
    if (!strCustom.isEmpty())
        return strCustom;
    const int nPercent = Percent(dFraction);
    if (strTemplate.isEmpty() || nPercent == 0)
        return {};
    // The template is formatted with the percentage after each "%d" became "%d%%".
    QString strText;
    // The template is expanded in one pass: "%d done" at 0.5 gives "50% done", "%%" gives one
    // percent sign, and a percent sign before another character is copied unchanged.
    const QString strNumber = QString::number(nPercent) + u'%';
    for (qsizetype i = 0; i < strTemplate.size(); ++i)
    {
        // The length test keeps a percent sign at the very end from reading past the string.
        if (strTemplate[i] == u'%' && i + 1 < strTemplate.size())
        {
            if (strTemplate[i + 1] == u'd')
            {
                strText += strNumber;
                ++i;
                continue;
            }
            if (strTemplate[i + 1] == u'%')
            {
                strText += u'%';
                ++i;
                continue;
            }
        }
        strText += strTemplate[i];
    }
    return strText;
}

bool NeedsRedraw(int nNewWidth, int nLastWidth, int nPercent)
{
    // At 0 % the width is the same from call to call, so without the second condition a repeated
    // reset to the start would not repaint.
    return nNewWidth != nLastWidth || nPercent == 0;
}
} // namespace ProgText

CProgTextCtrl::CProgTextCtrl(QWidget* pParent) : QWidget(pParent)
{
    // The text colours are the two bar colours swapped, so the text stands out on either part.
    const QPalette& pal = palette();
    m_clrBar = pal.color(QPalette::Highlight);
    m_clrBackground = pal.color(QPalette::Base);
    m_clrTextOnBack = pal.color(QPalette::Highlight);
    m_clrTextOnBar = pal.color(QPalette::Base);
    // The bar paints every pixel itself; nothing is erased first, so it does not flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int CProgTextCtrl::SetPos(int nPosition)
{
    const int nPrevious = m_nPosition;
    m_nPosition = nPosition;
    // Cleared before the repaint below, which would otherwise still draw the old custom text.
    m_strCustom.clear();
    const double dFraction = ProgText::Fraction(m_nPosition, m_nMin, m_nMax);
    const int nWidth = ProgText::BarWidth(width(), dFraction);
    if (ProgText::NeedsRedraw(nWidth, m_nLastBarWidth, ProgText::Percent(dFraction)))
    {
        ++m_nRedraws;
        // repaint() draws before it returns, so progress shows even while the caller is busy and
        // no events are handled.
        repaint();
    }
    m_nLastBarWidth = nWidth;
    return nPrevious;
}

void CProgTextCtrl::SetRange(int nMin, int nMax)
{
    m_nMin = nMin;
    m_nMax = nMax;
    update();
}

void CProgTextCtrl::SetCustomText(const QString& strText)
{
    m_strCustom = strText;
    update();
}

void CProgTextCtrl::SetTemplate(const QString& strTemplate)
{
    m_strTemplate = strTemplate;
    update();
}

void CProgTextCtrl::SetTextFont(const QFont& font)
{
    m_font = font;
    m_font.setWeight(QFont::Normal);
    // Until this is set, painting follows the widget's own font.
    m_bOwnFont = true;
    repaint();
}

void CProgTextCtrl::SetColours(const QColor& clrBar, const QColor& clrBackground,
                               const QColor& clrTextOnBack, const QColor& clrTextOnBar)
{
    m_clrBar = clrBar;
    m_clrBackground = clrBackground;
    m_clrTextOnBack = clrTextOnBack;
    m_clrTextOnBar = clrTextOnBar;
    update();
}

QString CProgTextCtrl::ShownText() const
{
    return ProgText::BarText(m_strTemplate, m_strCustom,
                             ProgText::Fraction(m_nPosition, m_nMin, m_nMax));
}

QSize CProgTextCtrl::sizeHint() const
{
    // Of the 8 pixels added to the text height, the border and the gap inside it take 4.
    return {200, fontMetrics().height() + 8};
}

void CProgTextCtrl::paintEvent(QPaintEvent*)
{
    // The control paints all of itself (opaque): without a range it shows the empty band, not
    // what was under it before.
    QPainter painter(this);
    const QPalette& pal = palette();
    QRect rcClient = rect();
    // Because the widget is marked opaque, this fill has to cover the one-pixel gap between the
    // border and the inner area, which nothing below paints.
    painter.fillRect(rcClient, pal.color(QPalette::Base));
    // Sunken border: shadow on the top and left edges, light on the bottom and right.
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawLine(rcClient.topLeft(), rcClient.topRight());
    painter.drawLine(rcClient.topLeft(), rcClient.bottomLeft());
    painter.setPen(pal.color(QPalette::Light));
    painter.drawLine(rcClient.bottomLeft(), rcClient.bottomRight());
    painter.drawLine(rcClient.topRight(), rcClient.bottomRight());

    const QRect rcInner = rcClient.adjusted(2, 2, -2, -2);
    const double dFraction = ProgText::Fraction(m_nPosition, m_nMin, m_nMax);
    QRect rcBar = rcInner;
    rcBar.setWidth(ProgText::BarWidth(rcInner.width(), dFraction));
    QRect rcRest = rcInner;
    // Computed from left plus width because QRect::right() is one pixel less. A widget 200 wide
    // has an inner area of 196 from x = 2; at half, the bar covers 2 to 99 and the rest starts at
    // 100.
    rcRest.setLeft(rcBar.left() + rcBar.width());
    painter.fillRect(rcBar, m_clrBar);
    painter.fillRect(rcRest, m_clrBackground);

    const QString strText = ShownText();
    if (strText.isEmpty())
        return;
    painter.setFont(m_bOwnFont ? m_font : font());
    const int nFlags = Qt::AlignCenter | Qt::TextSingleLine;
    // The same text is drawn twice at the same place, each time clipped to one part, so a letter
    // across the boundary changes colour in the middle. Both calls must use rcInner and the same
    // flags, or the halves would not line up.
    painter.setClipRect(rcBar);
    painter.setPen(m_clrTextOnBar);
    painter.drawText(rcInner, nFlags, strText);
    painter.setClipRect(rcRest);
    painter.setPen(m_clrTextOnBack);
    painter.drawText(rcInner, nFlags, strText);
}

void CProgTextCtrl::resizeEvent(QResizeEvent* pEvent)
{
    // The remembered width belongs to the old size; -1 matches no real bar width, so the next
    // SetPos repaints.
    m_nLastBarWidth = -1;
    QWidget::resizeEvent(pEvent);
}
