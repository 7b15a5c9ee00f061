/*
 * Keeps the wanted picture, tooltip and visibility as plain fields and copies them to a Qt tray
 * icon when there is one. The setters store their value first and then call Apply, which touches
 * the icon only once it was added and while it is not hidden. A restarted tray host or a changed
 * work area goes through ReAdd, which ends in the same Apply. On a platform without a tray the
 * icon pointer stays null, and the calls merely update the fields.
 */
#include "agent/TrayCtrl.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include "agent/LumorTexts.h"

#include "agent/TrayIcons.h"

namespace
{
bool PlatformHasTray()
{
    const QString sPlatform = QGuiApplication::platformName();
    return sPlatform != QLatin1String("offscreen") && sPlatform != QLatin1String("minimal");
}
} // namespace

CTrayCtrl::CTrayCtrl(QObject* pParent) : QObject(pParent)
{
    // Both pointers stay null from here on, so the other methods check m_pIcon before they use it.
    if (!PlatformHasTray())
        return;
    m_pIcon = new QSystemTrayIcon(this);
    // QMenu accepts only a QWidget as parent and the tray icon does not take ownership of its
    // context menu, so the destructor deletes it.
    m_pMenu = new QMenu();
    QAction* pOpen = m_pMenu->addAction(QStringLiteral("Open"));
    pOpen->setObjectName(QString::number(s_nCmdOpen));
    m_pMenu->setDefaultAction(pOpen);
    m_pIcon->setContextMenu(m_pMenu);
    connect(pOpen, &QAction::triggered, this, &CTrayCtrl::openRequested);
    connect(m_pIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason eReason)
            {
                if (eReason == QSystemTrayIcon::DoubleClick)
                    emit openRequested();
            });
    connect(m_pIcon, &QSystemTrayIcon::messageClicked, this, &CTrayCtrl::balloonClicked);

    // A tray host that (re)starts on the session bus, or a changed work area, means the icon
    // has to be registered again.
    auto* pWatcher = new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                             QDBusConnection::sessionBus(),
                                             QDBusServiceWatcher::WatchForRegistration, this);
    connect(pWatcher, &QDBusServiceWatcher::serviceRegistered, this, &CTrayCtrl::ReAdd);
    if (QScreen* pScreen = QGuiApplication::primaryScreen())
        connect(pScreen, &QScreen::availableGeometryChanged, this, &CTrayCtrl::ReAdd);
}

CTrayCtrl::~CTrayCtrl()
{
    // The icon is a child object and outlives this body, so it is hidden before its menu goes
    // away.
    if (m_pIcon != nullptr)
        m_pIcon->hide();
    delete m_pMenu;
}

bool CTrayCtrl::IsShown() const
{
    // isVisible only tells that show() was called, which also holds without a tray, hence the
    // second question.
    return m_pIcon != nullptr && m_pIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void CTrayCtrl::Add(int nIconId, const QString& sTip)
{
    m_nIconId = nIconId;
    m_sTip = sTip.left(s_nMaxTip);
    m_bAdded = true;
    m_bHidden = false;
    Apply();
}

void CTrayCtrl::Hide()
{
    m_bHidden = true;
    if (m_pIcon != nullptr)
        m_pIcon->hide();
}

void CTrayCtrl::Show()
{
    m_bAdded = true;
    m_bHidden = false;
    Apply();
}

void CTrayCtrl::SetIcon(int nIconId)
{
    m_nIconId = nIconId;
    if (!m_bHidden)
        Apply();
}

void CTrayCtrl::SetTooltip(const QString& sTip)
{
    m_sTip = sTip.left(s_nMaxTip);
    if (!m_bHidden)
        Apply();
}

void CTrayCtrl::ShowBalloon(const QString& sText)
{
    // Text and count are recorded even when no balloon can appear.
    m_sLastBalloon = sText.left(s_nMaxBalloon);
    ++m_nBalloons;
    if (m_pIcon != nullptr && !m_bHidden && m_pIcon->isVisible())
        m_pIcon->showMessage(QString(), m_sLastBalloon, QSystemTrayIcon::NoIcon, s_nBalloonMs);
}

void CTrayCtrl::ReAdd()
{
    if (m_pIcon == nullptr || m_bHidden || !m_bAdded)
        return;
    // show() does nothing on an icon that already counts as visible; hiding it first forces a new
    // registration.
    m_pIcon->hide();
    Apply();
}

void CTrayCtrl::Apply()
{
    if (m_pIcon == nullptr || !m_bAdded || m_bHidden)
        return;
    m_pIcon->setIcon(TrayIcons::Icon(m_nIconId));
    // The tray names the icon by its tooltip (a screen reader reads it): before the first state
    // it is the agent's name.
    m_pIcon->setToolTip(m_sTip.isEmpty() ? LumorTexts::Load(LumorTexts::s_nTitle) : m_sTip);
    // Showing without a tray is harmless: the platform adds the icon once a tray appears.
    m_pIcon->show();
}
