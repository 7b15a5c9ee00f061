#pragma once

#include <vector>

#include <QFont>
#include <QRect>
#include <QStringList>
#include <QString>
#include <QWidget>

// The countdown window: borderless 360 x 120 with rounded corners, three coloured lines in
// the bold interface font, topmost in the middle of the work area. A click cancels.
class CMainFrm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int s_nWidth = 360;
    static constexpr int s_nHeight = 120;

    explicit CMainFrm(QWidget* pParent = nullptr);

    // Line 2 carries the seconds left or the power-off line; empty between countdowns.
    void SetCountdownLine(const QString& sText);
    QString Line(int nLine) const;
    // After zero the window says plainly what became of the power-off in place of line 2's
    // "SYSTEM OFF" figures (which go to the trace); empty otherwise.
    void SetStatusLine(const QString& sText);
    QString StatusLine() const { return m_sStatus; }
    // Where the three lines are drawn with font in a window of size: each line wraps within
    // the width, and the font shrinks (to 7 points at least) until all three fit the height.
    // The font used is returned through pFont.
    static std::vector<QRect> LayoutLines(const QStringList& vLines, QFont* pFont,
                                          const QSize& size);
    // Centres the window in the work area of the screen, shows it and puts it on top.
    void ShowCentred();
    // The interface face in bold, or the default face when it is not installed.
    static QFont BoldFont();

signals:
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    // The accessible description: the line shown in the middle and the hint.
    void Describe();
    QString m_asLines[3];
    QString m_sStatus;
    QFont m_font;
};
