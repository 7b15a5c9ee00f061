#pragma once

#include <QFont>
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
    // Centres the window in the work area of the screen, shows it and puts it on top.
    void ShowCentred();
    // The interface face in bold, or the default face when it is not installed.
    static QFont BoldFont();

signals:
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;

private:
    QString m_asLines[3];
    QFont m_font;
};
