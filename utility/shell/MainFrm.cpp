/*
 * Puts the main form in a top-level window and connects it with the menu, the offline file
 * session, the serial port watch and the wake-on-LAN agent. Create has to follow the constructor
 * before the window is used, because it makes the form, the session and the menu actions that
 * other methods use without a null check. Menu slots pass the work to the session, to windows made
 * on first use or to the report, and the outcome comes back as a signal or callback that updates
 * title, menu or status line. Closing with a link takes two passes, the disconnect first and the
 * window after it.
 */
#include "utility/shell/MainFrm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QGuiApplication>
#include <QScreen>

#include "common/AdapterList.h"
#include "link/SerialPort.h"
#include "protocol/ConfigFile.h"
#include "protocol/KordexFunc.h"
#include "protocol/catalog/FieldCatalog.h"
#include "utility/controls/MsgBox.h"
#include "utility/base/PageAgent.h"
#include "utility/shell/FormLink.h"
#include "utility/shell/LumorAgent.h"
#include "utility/shell/MainApp.h"
#include "utility/shell/MainForm.h"
#include "utility/shell/OfflineSession.h"
#include "utility/base/LangText.h"
#include "utility/base/UiFonts.h"
#include "utility/report/CompareDialog.h"
#include "utility/report/RoomReport.h"
#include "utility/shell/ConfigTransfer.h"
#include "utility/traffic/TrafficWindow.h"

CMainFrm* g_pMainFrm = nullptr;

CMainFrm::CMainFrm(CMainApp& app) : QMainWindow(nullptr), m_app(app)
{
    // The pointer and the agent handler are registered before Create has made the form, so a
    // hand-over can arrive while m_pForm is still null. The handler captures this, which is why
    // the destructor has to take it back.
    g_pMainFrm = this;
    PageAgent::SetHandler([this](int nOffTime) { return AgentRefresh(nOffTime); });
}

CMainFrm::~CMainFrm()
{
    // A tick calls into the form, so the watch ends before the form goes.
    m_timerPorts.stop();
    // Left to Qt, the form would be deleted as a child in the base destructor, after this class's
    // own members are gone. The offline session, also a child, goes later and must not touch the
    // form by then.
    delete m_pForm;
    m_pForm = nullptr;
    // Only the frame still registered clears the pointer and the handler; a frame constructed
    // later keeps its own.
    if (g_pMainFrm == this)
    {
        g_pMainFrm = nullptr;
        PageAgent::SetHandler({});
    }
}

int CMainFrm::Create()
{
    setWindowTitle(m_app.Title());
    // Caption with system menu, minimise and maximise boxes and a sizing border.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);

    // The form's dialog font: the interface face, 9 points.
    setFont(UiFonts::Normal());
    m_pForm = new CMainForm(m_app, this);
    m_pForm->Create();
    setCentralWidget(m_pForm);
    // The session holds a reference to the form and connects to its signals, so the form comes
    // first.
    m_pOffline = new COfflineSession(*m_pForm, this);
    connect(m_pOffline, &COfflineSession::FileChanged, this, &CMainFrm::OnFileChanged);
    // The menu follows the form's language box and so needs the finished form. It also has to
    // exist before a file is opened, since OnFileChanged uses the Save action.
    BuildMenu();

    // The form's size at the dialog's proportions (540 x 450 units of the 9-point face) is
    // where it starts and the least it takes; a larger frame gives the tab bar and the pages
    // its room.
    m_pForm->setMinimumSize(m_pForm->sizeHint().expandedTo(QSize(820, 740)));
    // Taken after the menu bar and the form's minimum are in place, so that the hint counts both.
    setMinimumSize(sizeHint());
    resize(minimumSize());

    // The ports present at the start are the base of the comparison; without them the first tick
    // would report them as new.
    m_vPorts = CSerialPort::EnumeratePortPaths();
    m_timerPorts.setInterval(s_nPortWatchMs);
    connect(&m_timerPorts, &QTimer::timeout, this, &CMainFrm::CheckSerialPorts);
    m_timerPorts.start();
    return 1;
}

void CMainFrm::BuildMenu()
{
    // Menus and actions are made without text: ApplyMenuTexts fills them here and again at each
    // language change.
    m_pFileMenu = menuBar()->addMenu(QString());
    m_pOpenAction = m_pFileMenu->addAction(QString(), this, &CMainFrm::OnOpenFile);
    m_pOpenAction->setObjectName(QStringLiteral("OpenConfigurationFile"));
    m_pOpenAction->setShortcut(QKeySequence::Open);
    m_pSaveAction = m_pFileMenu->addAction(QString(), this, &CMainFrm::OnSaveFile);
    m_pSaveAction->setObjectName(QStringLiteral("SaveConfigurationFile"));
    m_pSaveAction->setShortcut(QKeySequence::Save);
    m_pSaveAction->setEnabled(false);
    m_pFileMenu->addSeparator();
    m_pCompareAction = m_pFileMenu->addAction(QString(), this, &CMainFrm::ShowCompare);
    m_pCompareAction->setObjectName(QStringLiteral("CompareConfiguration"));
    m_pReportAction = m_pFileMenu->addAction(QString(), this, &CMainFrm::OnRoomReport);
    m_pReportAction->setObjectName(QStringLiteral("RoomReport"));
    // Both need a configuration to read: a ready controller or an open file.
    connect(m_pFileMenu, &QMenu::aboutToShow, this,
            [this]
            {
                // Worked out each time the menu opens, so no change of state has to be tracked.
                // The report stays disabled while another is being written.
                const bool bReady = m_app.Func().IsReady() && !m_pForm->IsRereading();
                m_pCompareAction->setEnabled(bReady);
                m_pReportAction->setEnabled(bReady && m_pReport == nullptr);
            });
    m_pViewMenu = menuBar()->addMenu(QString());
    m_pTrafficAction = m_pViewMenu->addAction(QString(), this, &CMainFrm::ShowTraffic);
    m_pTrafficAction->setObjectName(QStringLiteral("ShowTraffic"));
    ApplyMenuTexts();
    // The form sets the language's texts first; the menu follows.
    connect(m_pForm->Languages(), &QComboBox::currentIndexChanged, this,
            &CMainFrm::ApplyMenuTexts);
}

void CMainFrm::ApplyMenuTexts()
{
    m_pFileMenu->setTitle(LangText::Text("IDS_MENU_FILE"));
    m_pOpenAction->setText(LangText::Text("IDS_MENU_OPENFILE"));
    m_pSaveAction->setText(LangText::Text("IDS_MENU_SAVEFILE"));
    m_pCompareAction->setText(LangText::Text("IDS_MENU_COMPARE"));
    m_pReportAction->setText(LangText::Text("IDS_MENU_REPORT"));
    m_pViewMenu->setTitle(LangText::Text("IDS_MENU_VIEW"));
    m_pTrafficAction->setText(LangText::Text("IDS_MENU_TRAFFIC"));
    if (m_pTraffic != nullptr)
        m_pTraffic->ApplyTexts();
}

void CMainFrm::ShowTraffic()
{
    // Made once and kept in m_pTraffic; a later call brings the same window to the front.
    if (m_pTraffic == nullptr)
        m_pTraffic = new CTrafficWindow(this);
    m_pTraffic->show();
    m_pTraffic->raise();
    m_pTraffic->activateWindow();
}

bool CMainFrm::OpenFile(const QString& strFile)
{
    QString strError;
    // Open checks the file before it disconnects anything, so after a failure the present
    // connection or open file is still there.
    if (m_pOffline->Open(strFile, &strError))
        return true;
    CMsgBox::ShowText(this, strError, m_app.Title(), QMessageBox::Warning);
    return false;
}

void CMainFrm::OnOpenFile()
{
    // The menu text serves as the caption without its '&' shortcut mark. Of the filter text only
    // the part before the first '|' is used: "A|B" gives "A".
    const QString strFile = CMsgBox::GetOpenFileName(
        this, LangText::Text("IDS_MENU_OPENFILE").remove(QLatin1Char('&')), QString(),
        LangText::Body("IDS_FILTER").split(QLatin1Char('|')).value(0));
    if (!strFile.isEmpty())
        OpenFile(strFile);
}

void CMainFrm::OnSaveFile()
{
    QString strError;
    // Writes back to the path the session was opened with. It fails with a message until the
    // session has reported ready.
    if (!m_pOffline->Save(&strError))
        CMsgBox::ShowText(this, strError, m_app.Title(), QMessageBox::Warning);
}

void CMainFrm::ShowCompare()
{
    if (m_pCompare == nullptr)
        m_pCompare = new CCompareDialog(*m_pForm, this);
    m_pCompare->show();
    m_pCompare->raise();
    m_pCompare->activateWindow();
}

void CMainFrm::OnRoomReport()
{
    // Asked again here, because the menu's state dates from when it was opened.
    if (m_pReport != nullptr || !m_app.Func().IsReady())
        return;
    QString strController;
    {
        // The name is copied inside this block, so the lock is released before the file dialog
        // waits for the user. Without an identity the name stays empty.
        auto lock = m_app.Func().LockInfo();
        if (const stKORDEXIDENT* pIdent = m_app.Func().GetIdentity())
            strController = QString::fromStdString(ConfigFile::DeviceNameUtf8(*pIdent));
    }
    const QString strFolder =
        m_app.DataFolder().isEmpty()
            ? QDir::homePath()
            : m_app.DataFolder() + QLatin1String(CConfigTransfer::s_pszExportFolder);
    QDir().mkpath(strFolder);
    QString strFile = CMsgBox::GetSaveFileName(
        this, LangText::Text("IDS_MENU_REPORT").remove(QLatin1Char('&')),
        strFolder + QLatin1Char('/') +
            CConfigTransfer::DefaultFileName(strController, QDate::currentDate(),
                                             QStringLiteral("pdf")),
        LangText::Text("IDS_REPORT_FILTER"));
    if (strFile.isEmpty())
        return;
    // "room" becomes "room.pdf", while "room.x" already has a suffix and is left as typed.
    if (QFileInfo(strFile).suffix().isEmpty())
        strFile += QStringLiteral(".pdf");
    // A non-null m_pReport also marks a report as running, until the callback below clears it.
    m_pReport = new CRoomReport(*m_pForm, this);
    m_pForm->SetStatus(LangText::Text("IDS_MSG_REPORT_WRITING"));
    m_pReport->Start(
        strFile,
        [this, strFile](int nResult, const QString& strReason)
        {
            // The report may still be on the call stack that runs this callback, so its deletion
            // waits for the event loop. The pointer is cleared at once, before the message box
            // opens.
            m_pReport->deleteLater();
            m_pReport = nullptr;
            m_pForm->ClearStatus();
            if (nResult == 1)
                CMsgBox::ShowFormatted(
                    this, "IDS_MSG_REPORT_DONE",
                    LangText::Format("IDS_MSG_REPORT_DONE", QDir::toNativeSeparators(strFile)),
                    QMessageBox::Information);
            else
                CMsgBox::ShowFormatted(this, "IDS_MSG_REPORT_FAILED",
                                       LangText::Format("IDS_MSG_REPORT_FAILED",
                                                        QDir::toNativeSeparators(strFile),
                                                        strReason),
                                       QMessageBox::Critical);
        });
}

// The session sends the path when the file is ready for editing and an empty string when it ends:
// "/a/b.c" gives the title "b.c - " plus the program's, and empty restores the plain title.
void CMainFrm::OnFileChanged(const QString& strFile)
{
    // The title names the file being edited.
    setWindowTitle(strFile.isEmpty() ? m_app.Title()
                                     : QFileInfo(strFile).fileName() + QStringLiteral(" - ") +
                                           m_app.Title());
    m_pSaveAction->setEnabled(!strFile.isEmpty());
}

void CMainFrm::OnShown()
{
    m_pForm->InitialUpdate();
}

// ---------------------------------------------------------------- serial port watch

void CMainFrm::CheckSerialPorts()
{
    std::vector<std::string> vPorts = CSerialPort::EnumeratePortPaths();
    if (vPorts.size() == m_vPorts.size())
        return;
    // Stored before the form is told, so a tick that arrives while the form reacts does not report
    // the same change again.
    m_vPorts = std::move(vPorts);
    m_pForm->OnSerialPortsChanged(m_vPorts);
}

// ---------------------------------------------------------------- edge snapping

QPoint CMainFrm::SnapToWorkArea(const QRect& rcFrame, const QRect& rcWork, int nDistance)
{
    // Each axis is handled on its own and the size stays as it is. With a work area from 0 to 1920
    // and a distance of 15, x = 14 goes to 0 and x = 15 stays; a frame 800 wide at x = 1110 ends
    // at 1910, beyond 1905, and moves to 1120. Right and bottom are set last, so they win when
    // both sides are in reach.
    QPoint pt = rcFrame.topLeft();
    if (rcFrame.left() < rcWork.left() + nDistance)
        pt.setX(rcWork.left());
    if (rcFrame.top() < rcWork.top() + nDistance)
        pt.setY(rcWork.top());
    // QRect::right() is the last pixel inside; edges compare as one past it.
    const int nRight = rcFrame.x() + rcFrame.width();
    const int nWorkRight = rcWork.x() + rcWork.width();
    if (nRight > nWorkRight - nDistance)
        pt.setX(nWorkRight - rcFrame.width());
    const int nBottom = rcFrame.y() + rcFrame.height();
    const int nWorkBottom = rcWork.y() + rcWork.height();
    if (nBottom > nWorkBottom - nDistance)
        pt.setY(nWorkBottom - rcFrame.height());
    return pt;
}

void CMainFrm::moveEvent(QMoveEvent* pEvent)
{
    QMainWindow::moveEvent(pEvent);
    // The move() below can bring another move event before it returns, and the flag keeps that one
    // from snapping again. A hidden or minimised window has no position worth snapping.
    if (m_bSnapping || !isVisible() || isMinimized())
        return;
    const QScreen* pScreen = screen();
    if (pScreen == nullptr)
        return;
    // The frame geometry includes title bar and borders, and move() places a top-level window by
    // that same corner, so the two agree.
    const QRect rcFrame = frameGeometry();
    const QPoint ptSnapped = SnapToWorkArea(rcFrame, pScreen->availableGeometry());
    if (ptSnapped == rcFrame.topLeft())
        return;
    m_bSnapping = true;
    move(ptSnapped);
    m_bSnapping = false;
}

// ---------------------------------------------------------------- closing

void CMainFrm::closeEvent(QCloseEvent* pEvent)
{
    // Reached directly when there is no link, or on the second pass, when the callback below has
    // set m_bCloseReady and called close() again.
    if (m_bCloseReady || !m_app.Link().HasLink())
    {
        m_timerPorts.stop();
        pEvent->accept();
        return;
    }
    // The disconnect frame goes out first; the window stays responsive meanwhile.
    pEvent->ignore();
    m_app.Link().Close(
        [this]
        {
            m_bCloseReady = true;
            close();
        });
}

// ---------------------------------------------------------------- agent hand-over

int CMainFrm::AgentRefresh(int nOffTime)
{
    CKordexFunc& func = m_app.Func();
    stKORDEXCONFIG config{};
    {
        auto lock = func.LockInfo();
        const stKORDEXCONFIG* pConfig = func.GetConfig();
        // A hand-over asked for while the link was going away finds no record: an empty one
        // would clear the agent's settings.
        if (pConfig == nullptr)
            return 0;
        // Copied whole under the lock, so that writing the file, starting the agent and showing a
        // message all run without holding it.
        config = *pConfig;
    }
    const QString strDataFolder = m_app.DataFolder();
    if (!strDataFolder.isEmpty())
        LumorAgent::WriteSettings(strDataFolder + QLatin1String(LumorAgent::s_pszFileName), config,
                                  m_app.ProgramPath(), m_app.Title(), nOffTime);
    // A running agent rereads the file: on another PC it ends by itself.
    if (LumorAgent::RequestReload())
        return 1;
    // Without wake-on-LAN there is nothing to start; on a PC that is not the one woken an
    // agent would poll by broadcast and switch this PC off when the controller asks.
    if (!LumorAgent::HoldsWakeAdapter(config, AdapterList::System()))
    {
        // Looked up once, at the first use. The result is dereferenced unchecked, so the catalog
        // has to keep a field of this name.
        static const stFIELD& s_wolEnable = *FieldCatalog::Find("pc.wol.enable");
        // The hint is for a record with wake-on-LAN enabled; with it disabled the method ends
        // silently. The form is checked because the handler is registered before Create.
        if (FieldCatalog::Load(config, s_wolEnable) != 0 && m_pForm != nullptr)
            m_pForm->SetStatus(
                LangText::Format("IDS_LUMOR_OTHERPC", LumorAgent::WakeAddress(config)));
        return 0;
    }
    if (LumorAgent::StartAgent(m_app.ProgramFolder()))
        return 1;
    CMsgBox::Show(this, "IDS_MSGBOX_LUMOR_NOTFOUND", QMessageBox::Critical);
    return 0;
}
