#include "agent/MainFrm.h"

#include <QFontDatabase>
#include <QGuiApplication>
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
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    m_asLines[0] = LumorTexts::Load(LumorTexts::s_nCountdownHead);
    m_asLines[2] = LumorTexts::Load(LumorTexts::s_nCountdownHint);
}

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
    update();
}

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
    activateWindow();
}

void CMainFrm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRect(1, 1, width() - 2, height() - 2), 5, 5);
    p.setFont(m_font);
    for (int i = 0; i < 3; ++i)
    {
        p.setPen(s_aLines[i].cr);
        p.drawText(QRect(10, s_aLines[i].nTop, width() - 20, 20),
                   Qt::AlignCenter | Qt::TextSingleLine, m_asLines[i]);
    }
}

void CMainFrm::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton)
        emit cancelRequested();
}
