#pragma once

#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

// The agent's notification-area icon: picture, tooltip, balloons and the menu with "Open".
// The state is kept here whether or not the desktop shows a tray, so the agent behaves the
// same without one (it then simply has no icon).
class CTrayCtrl : public QObject
{
    Q_OBJECT

public:
    static constexpr int s_nMaxTip = 127;
    static constexpr int s_nMaxBalloon = 255;
    static constexpr int s_nBalloonMs = 10000;
    static constexpr int s_nCmdOpen = 32772;

    explicit CTrayCtrl(QObject* pParent = nullptr);
    ~CTrayCtrl() override;

    // Registers the icon with a picture and a tooltip; without a tray it stays pending and is
    // added when one appears.
    void Add(int nIconId, const QString& sTip);
    void Hide();
    void Show();
    // The picture and tooltip are kept while hidden and shown again with the icon.
    void SetIcon(int nIconId);
    void SetTooltip(const QString& sTip);
    void ShowBalloon(const QString& sText);
    // Registers the icon again with its current parts (the tray restarted or the work area
    // changed), unless it was hidden on request.
    void ReAdd();

    int IconId() const { return m_nIconId; }
    QString Tooltip() const { return m_sTip; }
    QString LastBalloon() const { return m_sLastBalloon; }
    int BalloonCount() const { return m_nBalloons; }
    bool IsHidden() const { return m_bHidden; }
    // True when the desktop has a tray to put the icon in.
    bool IsShown() const;

signals:
    // "Open" from the menu, or a double click on the icon.
    void openRequested();
    void balloonClicked();

private:
    void Apply();

    QSystemTrayIcon* m_pIcon = nullptr; // none on platforms without any tray (offscreen)
    QMenu* m_pMenu = nullptr;
    int m_nIconId = 0;
    QString m_sTip;
    QString m_sLastBalloon;
    int m_nBalloons = 0;
    bool m_bAdded = false;
    bool m_bHidden = false;
};
