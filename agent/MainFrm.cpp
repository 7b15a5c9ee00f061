/*
 * Paints a small frameless countdown window and reports the user's wish to cancel. The setters
 * store the middle line, refresh the accessible description through Describe and ask for a
 * repaint; paintEvent then has LayoutLines place the three lines and draws them. A status text
 * hides the countdown line without overwriting it. A left click or Escape emits cancelRequested
 * and nothing more: hiding the window is left to the receiver.
 */
#include "agent/MainFrm.h"

#include <algorithm>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include "agent/LumorTexts.h"

namespace
{
// The interface face (Korean name 나눔고딕코딩) from the system's Nanum fonts.
constexpr const char* s_pszFace = "NanumGothicCoding";

struct stLineStyle
{
    int nTop;
    QColor cr;
};

// Indexed by line in paintEvent: head, countdown or status, hint.
const stLineStyle s_aLines[3] = {
    {20, QColor(0, 49, 150)},
    {50, QColor(255, 37, 37)},
    {80, QColor(0, 0, 220)},
};
} // namespace

CMainFrm::CMainFrm(QWidget* pParent)
    : QWidget(pParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_font(BoldFont())
{
    setWindowTitle(LumorTexts::Load(LumorTexts::s_nTitle));
    setFixedSize(s_nWidth, s_nHeight);
    setCursor(Qt::ArrowCursor);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, s_nWidth, s_nHeight), 5, 5);
    // The mask cuts the corners off the window itself, so they are neither painted nor clickable.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    m_asLines[0] = LumorTexts::Load(LumorTexts::s_nCountdownHead);
    m_asLines[2] = LumorTexts::Load(LumorTexts::s_nCountdownHint);
    // Drawn in code: a screen reader hears the head line as the window's name and the
    // countdown and the hint as its description. The window takes the keyboard, so Escape
    // cancels as a click does.
    setAccessibleName(m_asLines[0]);
    setFocusPolicy(Qt::StrongFocus);
    Describe();
}

// Has to run after each change of the middle line, or a screen reader keeps the old text. Empty
// parts are left out: before the first countdown only the hint is read.
void CMainFrm::Describe()
{
    const QString sNow = m_sStatus.isEmpty() ? m_asLines[1] : m_sStatus;
    QStringList vParts;
    for (const QString& sPart : {sNow, m_asLines[2]})
        if (!sPart.isEmpty())
            vParts << sPart;
    setAccessibleDescription(vParts.join(QStringLiteral(" ")));
}

void CMainFrm::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Escape)
        emit cancelRequested();
    else
        QWidget::keyPressEvent(pEvent);
}

// The family is set only when installed; otherwise the TypeWriter hint asks Qt for a fixed-width
// face.
QFont CMainFrm::BoldFont()
{
    QFont font;
    if (QFontDatabase::families().contains(QString::fromLatin1(s_pszFace)))
        font.setFamily(QString::fromLatin1(s_pszFace));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(9);
    font.setBold(true);
    return font;
}

void CMainFrm::SetCountdownLine(const QString& sText)
{
    m_asLines[1] = sText;
    // An empty line ends the countdown, so the status of the last power-off must not show in the
    // next one.
    if (sText.isEmpty())
        m_sStatus.clear();
    Describe();
    update();
}

void CMainFrm::SetStatusLine(const QString& sText)
{
    m_sStatus = sText;
    Describe();
    update();
}

// Measures all lines at the current size and retries one point smaller until they fit. In the 360
// x 120 window they have 340 x 100 to fill. Three lines of 20 with two gaps of 6 make 72, so the
// first starts at (120 - 72) / 2 = 24 and the others at 50 and 76.
std::vector<QRect> CMainFrm::LayoutLines(const QStringList& vLines, QFont* pFont,
                                         const QSize& size)
{
    constexpr int s_nMargin = 10;
    constexpr int s_nGap = 6;
    const int nWidth = size.width() - 2 * s_nMargin;
    std::vector<QRect> vRects;
    for (;;)
    {
        const QFontMetrics fm(*pFont);
        vRects.clear();
        int nTotal = 0;
        for (const QString& sLine : vLines)
        {
            // An empty line still takes one line height, so the others keep their places when the
            // countdown text comes or goes. The height of 10000 leaves room for any wrapping.
            const int nHeight =
                sLine.isEmpty()
                    ? fm.height()
                    : fm.boundingRect(QRect(0, 0, nWidth, 10000),
                                      Qt::AlignHCenter | Qt::TextWordWrap, sLine)
                          .height();
            vRects.emplace_back(s_nMargin, 0, nWidth, nHeight);
            nTotal += nHeight;
        }
        nTotal += s_nGap * (static_cast<int>(vLines.size()) - 1);
        // The size limit also ends the loop for a font set in pixels, whose pointSize() is -1.
        if (nTotal <= size.height() - 2 * s_nMargin || pFont->pointSize() <= 7)
        {
            // Text too tall even at the smallest size starts at the margin and runs over the
            // bottom, so its beginning stays visible.
            int y = std::max(s_nMargin, (size.height() - nTotal) / 2);
            for (QRect& rc : vRects)
            {
                rc.moveTop(y);
                y += rc.height() + s_nGap;
            }
            return vRects;
        }
        pFont->setPointSize(pFont->pointSize() - 1);
    }
}

// Returns the stored countdown line even while a status covers it; a number outside 0..2 gives an
// empty string.
QString CMainFrm::Line(int nLine) const
{
    return nLine >= 0 && nLine < 3 ? m_asLines[nLine] : QString();
}

void CMainFrm::ShowCentred()
{
    QScreen* pScreen = QGuiApplication::primaryScreen();
    if (pScreen != nullptr)
    {
        const QRect rcWork = pScreen->availableGeometry();
        move(rcWork.center() - QPoint(s_nWidth / 2, s_nHeight / 2));
    }
    show();
    raise();
    // Escape reaches keyPressEvent only while the window has the keyboard.
    activateWindow();
}

void CMainFrm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRect(1, 1, width() - 2, height() - 2), 5, 5);
    // The three lines keep their colours and order; their places come from the font, so
    // letters below the line and long translations are never cut.
    const QStringList vLines = {m_asLines[0], m_sStatus.isEmpty() ? m_asLines[1] : m_sStatus,
                                m_asLines[2]};
    // A copy, because LayoutLines shrinks the font it gets; the next paint starts again from the
    // full size.
    QFont font = m_font;
    const std::vector<QRect> vRects = LayoutLines(vLines, &font, size());
    p.setFont(font);
    for (int i = 0; i < 3; ++i)
    {
        p.setPen(s_aLines[i].cr);
        p.drawText(vRects[static_cast<size_t>(i)], Qt::AlignCenter | Qt::TextWordWrap,
                   vLines[i]);
    }
}

void CMainFrm::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton)
        emit cancelRequested();
}
