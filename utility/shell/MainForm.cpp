#include "utility/shell/MainForm.h"

#include <algorithm>
#include <utility>

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

#include "common/CmdLine.h"
#include "common/DebugTrace.h"
#include "link/KordexComm.h"
#include "link/KordexSock.h"
#include "link/LinkFlow.h"
#include "protocol/DeviceLink.h"
#include "protocol/KordexFunc.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/PageFactory.h"
#include "utility/pages/projector/TabPagePROJ.h"
#include "utility/pages/lcd/TabPageTOUCHLCD.h"
#include "utility/pages/TabPage.h"
#include "utility/pages/maintenance/TabPageUPDATE.h"
#include "utility/shell/ConfigTransfer.h"
#include "utility/shell/ControllerList.h"
#include "utility/base/AccessKit.h"
#include "utility/base/ConfigReread.h"
#include "utility/base/LangText.h"
#include "utility/shell/MainApp.h"
#include "utility/base/PageNotices.h"
#include "utility/base/UiFonts.h"

namespace
{
// Title keys of the tabs in tab order; both protocol pages share one.
constexpr const char* s_apszTabKeys[CMainForm::TAB_COUNT] = {
    "IDD_PAGESTARTUP",  "IDD_PAGEHDMI",   "IDD_PAGEDEF",   "IDD_PAGETOUCHLCD", "IDD_PAGENETWORK",
    "IDD_PAGEMOTOR",    "IDD_PAGEPROJ",   "IDD_PAGEPROJ2", "IDD_PAGESOUND",    "IDD_PAGEPROTOCOL",
    "IDD_PAGEPROTOCOL", "IDD_PAGEUPDATE", "IDD_PAGESIC",
};

// The two external protocol tabs share their title; the commands each one holds tell them
// apart.
constexpr const char* s_apszTabSuffix[CMainForm::TAB_COUNT] = {
    "", "", "", "", "", "", "", "", "", " #01-#16", " #17-#32", "", "",
};

// Which pages take which status notice.
struct stSTATUSSUBSCRIPTION
{
    int nMsg;
    std::initializer_list<int> tabs;
};
const stSTATUSSUBSCRIPTION s_aStatusSubscriptions[] = {
    {KMSG_LIVE_STATUS,
     {CMainForm::TAB_PROJ1, CMainForm::TAB_PROJ2, CMainForm::TAB_UPDATE, CMainForm::TAB_SIC}},
    {KMSG_STATUS,
     {CMainForm::TAB_NETWORK, CMainForm::TAB_SOUND, CMainForm::TAB_PROJ1, CMainForm::TAB_PROJ2,
      CMainForm::TAB_UPDATE, CMainForm::TAB_SIC}},
    {KMSG_LEVELS, {CMainForm::TAB_SOUND, CMainForm::TAB_SIC}},
    {KMSG_NET_STATUS, {CMainForm::TAB_NETWORK}},
};

// A tab shows its title as it stands; '&' would otherwise mark a mnemonic.
QString TabTitle(int nTab)
{
    QString strTitle = LangText::Text(s_apszTabKeys[nTab]);
    if (!strTitle.isEmpty())
        strTitle += QLatin1String(s_apszTabSuffix[nTab]);
    strTitle.replace(QLatin1Char('&'), QLatin1String("&&"));
    return strTitle;
}

// "COM<n>": the number after removing every "COM", read like a decimal atoi.
int ComNumber(QString strText)
{
    strText.remove(QLatin1String("COM"));
    int nNumber = 0;
    qsizetype i = 0;
    while (i < strText.size() && strText[i].isSpace())
        ++i;
    bool bNegative = false;
    if (i < strText.size() && (strText[i] == QLatin1Char('-') || strText[i] == QLatin1Char('+')))
        bNegative = strText[i++] == QLatin1Char('-');
    for (; i < strText.size() && strText[i].isDigit() && nNumber < 100000; ++i)
        nNumber = nNumber * 10 + strText[i].digitValue();
    return bNegative ? -nNumber : nNumber;
}
} // namespace

CMainForm::CMainForm(CMainApp& app, QWidget* pParent)
    : QWidget(pParent), m_app(app), m_func(app.Func()), m_comm(app.Comm()), m_sock(app.Sock()),
      m_flow(app.Flow())
{
    m_timerStatus.setObjectName(QString::number(TIMER_STATUS));
    m_timerStatus.setSingleShot(true);
    connect(&m_timerStatus, &QTimer::timeout, this, [this] { SetStatus(QString()); });
    m_timerClock.setObjectName(QString::number(TIMER_CLOCK));
    connect(&m_timerClock, &QTimer::timeout, this, &CMainForm::OnClockTick);

    // The indicator follows the two ends of a connection; whatever ends a link also ends a
    // read-again that was waiting for it.
    connect(this, &CMainForm::ControllerReady, this,
            [this]
            {
                SetLinkState(ELinkState::Ready);
                if (m_bRereading)
                    FinishReread(true);
            });
    connect(this, &CMainForm::LinkEnded, this,
            [this](ELinkEnd eEnd)
            {
                if (m_bRereading)
                    FinishReread(false);
                SetLinkState(eEnd == ELinkEnd::Lost       ? ELinkState::Lost
                             : eEnd == ELinkEnd::NotFound ? ELinkState::NotFound
                                                          : ELinkState::Idle);
            });
}

CMainForm::~CMainForm()
{
    ConfigReread::SetHandler({});
    ConfigImport::SetHandler({});
    m_flow.SetDirect({}, {});
    m_flow.SetRxDataHandler({});
    m_flow.SetRxTimeoutHandler({});
    m_flow.SetReadyHandler({});
    m_flow.SetEndHandler({});
    m_timerClock.stop();
    // At the very end the window is gone, so the close may wait here.
    if (m_thClose.joinable())
        m_thClose.join();
    m_flow.Detach();
    if (m_pLocal != nullptr)
        m_pLocal->Close();
    m_comm.Close();
    m_sock.Close();
    m_func.PortData().Clear();
}

// ---------------------------------------------------------------- creation

void CMainForm::Create()
{
    setWindowTitle(QString::fromLatin1(s_pszFormTitle));
    BuildControls();
    m_pVersion->setText(QStringLiteral("V%1").arg(m_app.Version()));
    m_pVersion->setFont(UiFonts::Normal());
    // Every notice of the links reaches the form through the connection flow, after the flow
    // acted on it, on the interface thread.
    m_flow.SetRxDataHandler(
        [this](int nMsg, int32_t nResult)
        {
            OnKordexRxData(nMsg, nResult);
            UpdateLinkState(nMsg, nResult);
        });
    m_flow.SetRxTimeoutHandler([this](int nReason) { OnKordexRxTimeout(nReason); });
    m_flow.SetReadyHandler([this](bool bFirmwareOnly) { OnControllerIdentified(bFirmwareOnly); });
    m_flow.SetEndHandler([this](int nReason) { OnLinkEnd(nReason); });
    ConfigReread::SetHandler([this](ConfigReread::Done fnDone)
                             { return RereadConfiguration(std::move(fnDone)); });
    // Import on projector #1 controlled by infrared loads a whole configuration file instead.
    ConfigImport::SetHandler([this] { OnImport(); });

    // Every tab holds its page's place; a page is made when its tab is first shown (or when
    // it is asked for), so that the window comes up before the thirteen pages are built.
    for (int i = 0; i < TAB_COUNT; ++i)
    {
        auto* pHolder = new QWidget(m_pTab);
        auto* pHolderLayout = new QVBoxLayout(pHolder);
        pHolderLayout->setContentsMargins(0, 0, 0, 0);
        m_pTab->addTab(pHolder, TabTitle(i));
    }
    // Tab runs through the connection bar, the tab bar, the shown page and then the bottom bar.
    AccessKit::Apply(this);

    // Language list: the files of the language folder, sorted as the list sorts them.
    QStringList vNames;
    const QFileInfoList vFiles =
        QDir(LanguageFolder()).entryInfoList({QStringLiteral("*.ini")}, QDir::Files);
    for (const QFileInfo& file : vFiles)
    {
        const QString strName = file.fileName();
        vNames << strName.left(strName.lastIndexOf(QLatin1Char('.')));
    }
    std::sort(vNames.begin(), vNames.end(),
              [](const QString& a, const QString& b)
              { return a.compare(b, Qt::CaseInsensitive) < 0; });
    {
        const QSignalBlocker block(m_pLanguage);
        m_pLanguage->addItems(vNames);
        m_pLanguage->setCurrentIndex(-1);
    }
    const QString strChoice = m_app.Language();
    for (int i = 0; i < m_pLanguage->count(); ++i)
    {
        if (m_pLanguage->itemText(i).compare(strChoice, Qt::CaseInsensitive) == 0)
        {
            const QSignalBlocker block(m_pLanguage);
            m_pLanguage->setCurrentIndex(i);
            ApplyLanguage(m_pLanguage->itemText(i));
            break;
        }
    }
    connect(m_pLanguage, &QComboBox::currentIndexChanged, this, &CMainForm::OnLanguageChanged);

    FillControllerList();

    if (const auto ip = CmdLine::FindIpSwitch(m_app.Arguments()))
    {
        // An entry of the controller list with this address is chosen rather than repeated.
        const QString strIp = QString::fromStdString(*ip);
        int nFound = -1;
        for (int i = 0; i < m_pControllers->count() && nFound < 0; ++i)
            if (ControllerList::AddressOf(m_pControllers->itemText(i))
                    .compare(strIp, Qt::CaseInsensitive) == 0)
                nFound = i;
        if (nFound < 0)
        {
            m_pControllers->addItem(strIp);
            nFound = m_pControllers->count() - 1;
        }
        m_pControllers->setCurrentIndex(nFound);
        QMetaObject::invokeMethod(this, &CMainForm::OnConnectButton, Qt::QueuedConnection);
    }
}

void CMainForm::BuildControls()
{
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(8, 8, 8, 8);
    pLayout->setSpacing(6);

    // Connection bar: status line, controller list and the connect button.
    auto* pFrame = new QGroupBox(this);
    pFrame->setObjectName(QString::number(IDC_FRAME));
    auto* pBar = new QGridLayout(pFrame);
    pBar->setContentsMargins(8, 6, 8, 6);
    pBar->setVerticalSpacing(4);
    m_pStatus = new QLabel(pFrame);
    m_pStatus->setObjectName(QString::number(IDC_STATUS));
    m_pStatus->setMinimumWidth(300);
    m_pStatus->setTextFormat(Qt::PlainText);
    m_pControllers = new QComboBox(pFrame);
    m_pControllers->setObjectName(QString::number(IDC_CONTROLLERS));
    m_pControllers->setEditable(true);
    m_pControllers->setInsertPolicy(QComboBox::NoInsert);
    m_pControllers->setMinimumWidth(260);
    m_pControllers->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pConnect = new QPushButton(QStringLiteral("연결/해제"), pFrame);
    m_pConnect->setObjectName(QString::number(IDC_CONNECT));
    m_pConnect->setMinimumWidth(110);
    m_pConnect->setAutoDefault(false);
    // Below them the lasting state of the connection, which no message clears.
    m_pLinkState = new QLabel(pFrame);
    m_pLinkState->setObjectName(QString::number(IDC_LINKSTATE));
    m_pLinkState->setTextFormat(Qt::PlainText);
    m_pLinkState->setFont(UiFonts::Bold());
    pBar->addWidget(m_pStatus, 0, 0);
    pBar->addWidget(m_pControllers, 0, 1);
    pBar->addWidget(m_pConnect, 0, 2);
    pBar->addWidget(m_pLinkState, 1, 0, 1, 3);
    pBar->setColumnStretch(0, 1);
    pLayout->addWidget(pFrame);
    // Enter in the address connects, as the button does (the list is locked while linked).
    connect(m_pControllers->lineEdit(), &QLineEdit::returnPressed, this,
            [this]
            {
                if (m_pControllers->isEnabled() && !HasLink())
                    OnConnectButton();
            });

    // The tab control takes the place of the page rectangle.
    m_pTab = new QTabWidget(this);
    m_pTab->setObjectName(QString::number(IDC_TAB));
    m_pTab->setUsesScrollButtons(true);
    m_pTab->tabBar()->setExpanding(false);
    pLayout->addWidget(m_pTab, 1);
    // A page shown again shows the record as it is now (status and other pages change it).
    // Ctrl+Tab / Ctrl+Page Down and Ctrl+Shift+Tab / Ctrl+Page Up move between the pages from
    // anywhere in the form, a spin box or a table included.
    for (const QKeySequence& seq :
         {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        new QShortcut(seq, this, [this] { StepPage(1); });
    for (const QKeySequence& seq : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                    QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        new QShortcut(seq, this, [this] { StepPage(-1); });
    connect(m_pTab, &QTabWidget::currentChanged, this,
            [this](int nTab)
            {
                if (CTabPage* pPage = Page(nTab); pPage != nullptr && IsControllerReady())
                    pPage->Refresh();
            });

    // Language, export, import, factory reset, version.
    auto* pBottom = new QHBoxLayout;
    m_pLanguage = new QComboBox(this);
    m_pLanguage->setObjectName(QString::number(IDC_LANGUAGE));
    m_pLanguage->setMinimumWidth(120);
    m_pExport = new QPushButton(QStringLiteral("전체 설정값 내보내기"), this);
    m_pExport->setObjectName(QString::number(IDC_EXPORT));
    m_pImport = new QPushButton(QStringLiteral("전체 설정값 가져오기"), this);
    m_pImport->setObjectName(QString::number(IDC_IMPORT));
    m_pFactoryReset = new QPushButton(QStringLiteral("공장 초기화"), this);
    m_pFactoryReset->setObjectName(QString::number(IDC_FACTORYRESET));
    m_pVersion = new QLabel(this);
    m_pVersion->setObjectName(QString::number(IDC_VERSION));
    m_pVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pBottom->addWidget(m_pLanguage);
    pBottom->addSpacing(12);
    for (QPushButton* pButton : {m_pExport, m_pImport, m_pFactoryReset})
    {
        pButton->setAutoDefault(false);
        pBottom->addWidget(pButton);
    }
    pBottom->addStretch(1);
    pBottom->addWidget(m_pVersion);
    pLayout->addLayout(pBottom);

    connect(m_pConnect, &QPushButton::clicked, this, &CMainForm::OnConnectButton);
    connect(m_pExport, &QPushButton::clicked, this, &CMainForm::OnExport);
    connect(m_pImport, &QPushButton::clicked, this, &CMainForm::OnImport);
    connect(m_pFactoryReset, &QPushButton::clicked, this, &CMainForm::OnFactoryReset);
}

void CMainForm::InitialUpdate()
{
    SetUiState(false);
}

QString CMainForm::LanguageFolder() const
{
    return m_app.FilesFolder() + QLatin1String("/language/utility");
}

CTabPage* CMainForm::CreatedPage(int nTab) const
{
    if (nTab < 0 || nTab >= TAB_COUNT)
        return nullptr;
    return m_apPages[static_cast<size_t>(nTab)];
}

CTabPage* CMainForm::Page(int nTab)
{
    if (nTab < 0 || nTab >= TAB_COUNT || m_pTab == nullptr || nTab >= m_pTab->count())
        return nullptr;
    if (m_apPages[static_cast<size_t>(nTab)] == nullptr)
        CreatePage(nTab);
    return m_apPages[static_cast<size_t>(nTab)];
}

std::vector<CTabPage*> CMainForm::Pages()
{
    std::vector<CTabPage*> vPages;
    for (int nTab = 0; nTab < TAB_COUNT; ++nTab)
        if (CTabPage* pPage = Page(nTab))
            vPages.push_back(pPage);
    return vPages;
}

std::vector<CTabPage*> CMainForm::CreatedPages() const
{
    std::vector<CTabPage*> vPages;
    for (CTabPage* pPage : m_apPages)
        if (pPage != nullptr)
            vPages.push_back(pPage);
    return vPages;
}

void CMainForm::CreatePage(int nTab)
{
    QWidget* pHolder = m_pTab->widget(nTab);
    CTabPage* pPage = CreateTabPage(nTab, &m_func, pHolder);
    if (pPage == nullptr)
        return;
    m_apPages[static_cast<size_t>(nTab)] = pPage;
    pHolder->layout()->addWidget(pPage);
    switch (nTab)
    {
    case TAB_TOUCHLCD:
        if (auto* pLcd = qobject_cast<CTabPageTOUCHLCD*>(pPage))
            pLcd->SetMaintenance(m_app.RtcInit() != 0);
        break;
    case TAB_UPDATE:
        if (auto* pUpdate = qobject_cast<CTabPageUPDATE*>(pPage))
            AttachUpdatePage(*pUpdate);
        break;
    default:
        break;
    }
    // What the form set on the pages that were there already.
    pPage->ApplyTexts();
    if (nTab == TAB_UPDATE || nTab == TAB_SIC)
        pPage->setEnabled(m_pTab->isTabEnabled(nTab));
    pPage->SetControlsEnabled(IsControllerReady());
    pPage->Refresh();
    AccessKit::Apply(this);
    // Laid out now: an export pictures the page as soon as its tab is chosen.
    pHolder->layout()->activate();
}

void CMainForm::AttachUpdatePage(CTabPageUPDATE& update)
{
    CTabPageUPDATE* pUpdate = &update;
    pUpdate->SetFolders(m_app.DataFolder(), m_app.ProgramFolder());
    connect(pUpdate, &CTabPageUPDATE::UploadCompleted, this, &CMainForm::OnUploadCompleted);
    // Block answers and their timeouts drive the upload from the link's thread, as in
    // kordexctl; everything else (the finish answer too) comes the usual way.
    m_flow.SetDirect(
        [pUpdate](int nMsg, int32_t nResult)
        { return nMsg == KMSG_FW_DATA && pUpdate->TakeBlockAnswer(uint32_t(nResult)); },
        [pUpdate](int nReason) { return nReason == KMSG_FW_DATA && pUpdate->TakeBlockTimeout(); });
}

// ---------------------------------------------------------------- status and state

void CMainForm::SetStatus(const QString& strText, const QColor& clr, int nClearMs)
{
    m_pStatus->setText(strText);
    m_pStatus->setToolTip(strText); // a long text cut at the label's end is read whole here
    QPalette palette = m_pStatus->palette();
    palette.setColor(QPalette::WindowText, clr);
    m_pStatus->setPalette(palette);
    m_timerStatus.stop();
    if (nClearMs != 0)
        m_timerStatus.start(nClearMs);
    emit StatusChanged(strText, clr);
}

bool CMainForm::focusNextPrevChild(bool bNext)
{
    return AccessKit::WrapFocus(this, bNext) || QWidget::focusNextPrevChild(bNext);
}

bool CMainForm::event(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::StatusTip)
    {
        // Empty tips come from the pointer leaving a widget: they clear nothing here.
        const QString strTip = static_cast<QStatusTipEvent*>(pEvent)->tip();
        if (!strTip.isEmpty())
            SetStatus(strTip, CBoundWidget::LabelColour(ELabelStyle::Warning), s_nNoteMs);
        return true;
    }
    return QWidget::event(pEvent);
}

QString CMainForm::StatusText() const
{
    return m_pStatus->text();
}

QColor CMainForm::StatusColour() const
{
    return m_pStatus->palette().color(QPalette::WindowText);
}

bool CMainForm::IsControllerReady() const
{
    return m_func.IsReady();
}

void CMainForm::SetUiState(bool bFirmwareOnly)
{
    const bool bReady = IsControllerReady();
    // A file's model has no unit behind it to update, test live or reset.
    const bool bUnit = !IsLocalAttached();
    m_pTab->setEnabled(bReady);
    m_pExport->setEnabled(bReady);
    m_pImport->setEnabled(bReady);
    m_pFactoryReset->setEnabled(bReady && bUnit);
    for (int i = 0; i < TAB_UPDATE; ++i)
        m_pTab->setTabVisible(i, !bFirmwareOnly);
    for (int nTab : {TAB_UPDATE, TAB_SIC})
    {
        m_pTab->setTabEnabled(nTab, bUnit);
        if (CTabPage* pPage = CreatedPage(nTab))
            pPage->setEnabled(bUnit);
    }
    m_pTab->setCurrentIndex(bFirmwareOnly && bReady ? TAB_UPDATE : TAB_STARTUP);
    for (CTabPage* pPage : CreatedPages())
    {
        pPage->SetControlsEnabled(bReady);
        pPage->Refresh();
    }
}

void CMainForm::FillControllerList()
{
    const QString strRemembered = m_pControllers->currentText();
    const QSignalBlocker block(m_pControllers);
    m_pControllers->clear();
    m_pControllers->addItem(QString::fromLatin1(s_pszSerialEntry));
    for (const std::string& strPort : CSerialPort::EnumeratePortPaths())
    {
        const QString strPath = QString::fromStdString(strPort);
        m_pControllers->addItem(strPath, strPath);
    }
    m_pControllers->addItems(ControllerList::ReadFile(
        m_app.ProgramFolder() + QLatin1Char('/') + QLatin1String(ControllerList::s_pszFileName)));
    // A user's own list in the data folder follows (the program folder may not be writable);
    // entries already listed are not repeated.
    if (!m_app.DataFolder().isEmpty())
        for (const QString& strEntry : ControllerList::ReadFile(
                 m_app.DataFolder() + QLatin1String(ControllerList::s_pszFileName)))
            if (m_pControllers->findText(strEntry, Qt::MatchFixedString) < 0)
                m_pControllers->addItem(strEntry);

    m_pControllers->setCurrentIndex(0);
    const int nFound = m_pControllers->findText(strRemembered, Qt::MatchFixedString);
    if (nFound >= 0)
        m_pControllers->setCurrentIndex(nFound);
    else if (IsNetworkAttached() && IsControllerReady() && !strRemembered.isEmpty())
    {
        m_pControllers->addItem(strRemembered);
        m_pControllers->setCurrentIndex(m_pControllers->count() - 1);
    }
}

void CMainForm::StepPage(int nStep)
{
    if (!m_pTab->isEnabled() || m_pTab->count() == 0)
        return;
    // The next page that is shown and usable, round the end.
    const int nCount = m_pTab->count();
    for (int i = 1; i < nCount; ++i)
    {
        const int nTab = ((m_pTab->currentIndex() + nStep * i) % nCount + nCount) % nCount;
        if (m_pTab->isTabVisible(nTab) && m_pTab->isTabEnabled(nTab))
        {
            m_pTab->setCurrentIndex(nTab);
            // The tab bar holds the focus, so the page's name is heard and Tab enters the page.
            m_pTab->tabBar()->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

void CMainForm::OnLanguageChanged(int nIndex)
{
    if (nIndex >= 0)
        ApplyLanguage(m_pLanguage->itemText(nIndex));
}

void CMainForm::ApplyLanguage(const QString& strName)
{
    const QString strFile = LanguageFolder() + QLatin1Char('/') + strName + QLatin1String(".ini");
    DebugTrace(true, "language file %s%s\n", qPrintable(strFile),
               QFileInfo::exists(strFile) ? "" : " (missing: built-in texts)");
    LangText::SetLanguageFile(strFile);
    m_app.SaveLanguage(strName);
    m_app.LoadQtTranslations(strName);
    ApplyTexts();
}

void CMainForm::ApplyTexts()
{
    for (int i = 0; i < TAB_COUNT && i < m_pTab->count(); ++i)
        m_pTab->setTabText(i, TabTitle(i));
    m_pConnect->setText(LangText::Text("IDC_BUTTON_CONNECT"));
    m_pExport->setText(LangText::Text("IDC_BUTTON_SAVE"));
    m_pImport->setText(LangText::Text("IDC_BUTTON_LOAD"));
    m_pFactoryReset->setText(LangText::Text("IDC_BUTTON_FACTORYRESET"));
    ShowLinkState();
    // The lists and the tab bar have no label beside them: their names are texts of their own.
    m_pControllers->setAccessibleName(LangText::Text("IDC_COMBO_CONTROLLER"));
    m_pLanguage->setAccessibleName(LangText::Text("IDC_COMBO_LANGUAGE"));
    m_pTab->setAccessibleName(LangText::Text("IDC_TAB_PAGES"));
    m_pTab->tabBar()->setAccessibleName(LangText::Text("IDC_TAB_PAGES"));
    for (CTabPage* pPage : CreatedPages())
        pPage->ApplyTexts();
    AccessKit::NameControls(this);
}

// ---------------------------------------------------------------- connection

bool CMainForm::IsNetworkAttached() const
{
    return m_func.NetworkLink() != nullptr && m_pLocal == nullptr;
}

bool CMainForm::IsSerialAttached() const
{
    return m_func.SerialLink() != nullptr;
}

bool CMainForm::HasLink() const
{
    return m_bClosing || IsSerialAttached() || IsNetworkAttached() || IsLocalAttached() ||
           m_comm.IsOpen() || m_sock.IsOpen();
}

void CMainForm::OnConnectButton()
{
    if (m_bClosing)
        return;
    if (!CloseActiveLink(ELinkEnd::User))
        StartConnection();
}

void CMainForm::Disconnect()
{
    if (!m_bClosing)
        CloseActiveLink(ELinkEnd::User);
}

void CMainForm::ConnectLocal(CDeviceLink& link, const QString& strPlace)
{
    if (HasLink())
    {
        // Only the newest link waits: one asked for meanwhile takes the place of another.
        const bool bWaiting = m_pLocalWaiting != nullptr;
        m_pLocalWaiting = &link;
        m_strLocalWaiting = strPlace;
        if (!bWaiting)
            CloseLink(
                [this]
                {
                    if (CDeviceLink* pLink = std::exchange(m_pLocalWaiting, nullptr))
                        ConnectLocal(*pLink, m_strLocalWaiting);
                });
        return;
    }
    m_pszLinkPlaceKey = "IDS_LINK_FILE";
    m_strLinkPlaceArg = strPlace;
    m_bLinkAnswered = false;
    SetLinkState(ELinkState::Searching);
    m_pControllers->setEnabled(false);
    SetStatus(LangText::Text("IDS_MSG_FILEOPEN"));
    m_pLocal = &link;
    link.Open();
    if (!m_flow.StartNetwork(link))
        CloseActiveLink(ELinkEnd::User);
}

bool CMainForm::CloseActiveLink(ELinkEnd eEnd)
{
    // While the record is read again the controller is not ready, but it was and will be.
    if (IsControllerReady() || (m_bRereading && HasLink()))
    {
        m_pControllers->setEnabled(true);
        CloseLink();
        SetStatus(LangText::Text("IDS_MSG_DISCONNECT"), Qt::black, s_nMessageMs);
        SetUiState(false);
    }
    else if (IsSerialAttached() && m_comm.IsSearching())
    {
        m_pControllers->setEnabled(true);
        m_comm.StopSearch();
        ClearStatus();
        CloseLink();
        SetUiState(false);
    }
    else if (IsNetworkAttached() || IsLocalAttached() || m_comm.IsOpen() || IsSerialAttached())
    {
        m_pControllers->setEnabled(true);
        ClearStatus();
        CloseLink();
        SetUiState(false);
    }
    else
        return false;
    emit LinkEnded(eEnd);
    return true;
}

void CMainForm::StartConnection()
{
    const QString strText = m_pControllers->currentText();
    if (strText.compare(QLatin1String(s_pszSerialEntry), Qt::CaseInsensitive) == 0)
    {
        StartSerial(std::string());
        return;
    }
    if (strText.startsWith(QLatin1String("COM")))
    {
        const std::string strPort = ComPortPath(strText);
        if (!strPort.empty())
            StartSerial(strPort);
        return;
    }
    if (strText.startsWith(QLatin1String("/dev/")))
    {
        StartSerial(strText.toStdString());
        return;
    }
    StartNetwork();
}

void CMainForm::StartSerial(const std::string& strPort)
{
    if (ReportSerialDenied(strPort))
        return;
    // The place is kept as its key and argument, so that it follows a language switch.
    m_pszLinkPlaceKey = strPort.empty() ? "IDS_LINK_SERIAL_ANY" : "IDS_LINK_SERIAL";
    m_strLinkPlaceArg = QString::fromStdString(strPort);
    m_bLinkAnswered = false;
    SetLinkState(ELinkState::Searching);
    m_pControllers->setEnabled(false);
    if (m_flow.StartSerial(strPort))
    {
        SetStatus(LangText::Text("IDS_MSG_SEARCH"));
        return;
    }
    // A search that cannot even start leaves nothing to stop: give the list back.
    m_pControllers->setEnabled(true);
    SetLinkState(ELinkState::NotFound);
    SetStatus(LangText::Text("IDS_MSG_COMNOTFOUND"), Qt::black, s_nMessageMs);
}

void CMainForm::StartNetwork()
{
    const QString strText = m_pControllers->currentText();
    const int nIndex = m_pControllers->currentIndex();
    QString strAddress = strText;
    if (nIndex >= 0 && m_pControllers->itemText(nIndex) == strText)
        strAddress = ControllerList::AddressOf(strText);
    else
    {
        int nFound = -1;
        for (int i = 0; i < m_pControllers->count() && nFound < 0; ++i)
            if (ControllerList::AddressOf(m_pControllers->itemText(i))
                    .compare(strText, Qt::CaseInsensitive) == 0)
                nFound = i;
        if (nFound < 0)
        {
            m_pControllers->addItem(strText);
            nFound = m_pControllers->count() - 1;
        }
        m_pControllers->setCurrentIndex(nFound);
    }

    // An address that cannot be used is said so, instead of nothing happening; the port of a
    // controller is never 0.
    std::string strHost;
    int nPort = 0;
    if (!CKordexSock::ParseAddress(strAddress.toStdString(), strHost, nPort) || nPort < 1 ||
        m_sock.Open(strAddress.toStdString()) == 0)
    {
        const QString strText = LangText::Format("IDS_MSG_ADDRESS_BAD", strAddress);
        CMsgBox::ShowText(this, LangText::BodyOf(strText), LangText::CaptionOf(strText),
                          QMessageBox::Warning);
        return;
    }
    m_pszLinkPlaceKey = "IDS_LINK_NETWORK";
    m_strLinkPlaceArg = strAddress;
    m_bLinkAnswered = false;
    SetLinkState(ELinkState::Searching);
    m_pControllers->setEnabled(false);
    SetStatus(LangText::Text("IDS_MSG_TCPSEARCH"));
    if (!m_flow.StartNetwork(m_sock))
        CloseActiveLink(ELinkEnd::User);
}

void CMainForm::CloseLink(std::function<void()> fnDone)
{
    if (fnDone)
        m_vCloseDone.push_back(std::move(fnDone));
    if (m_bClosing)
        return;
    const bool bSerial = IsSerialAttached() || m_comm.IsOpen();
    const bool bNetwork = IsNetworkAttached() || m_sock.IsOpen();
    m_timerClock.stop();
    // Detached first, so that no page writes into a link that is going away; the links send
    // their disconnect frame themselves.
    m_flow.Detach();
    // A link inside the program closes at once; its answers still on their way are dropped.
    if (m_pLocal != nullptr)
    {
        m_pLocal->Close();
        m_pLocal = nullptr;
    }
    m_bClosing = true;
    m_pConnect->setEnabled(false);
    if (m_thClose.joinable())
        m_thClose.join();
    m_thClose = std::thread(
        [this, bSerial, bNetwork]
        {
            if (bSerial)
                m_comm.Close();
            if (bNetwork)
                m_sock.Close();
            // By name: the call is made inside the event system and nothing of this thread's
            // making is handed over.
            QMetaObject::invokeMethod(this, "FinishClose", Qt::QueuedConnection);
        });
}

void CMainForm::FinishClose()
{
    if (m_thClose.joinable())
        m_thClose.join();
    m_flow.DropQueued();
    m_func.PortData().Clear();
    m_bClosing = false;
    m_pConnect->setEnabled(true);
    auto vDone = std::move(m_vCloseDone);
    m_vCloseDone.clear();
    for (auto& fn : vDone)
        fn();
}

void CMainForm::OnSerialPortsChanged(const std::vector<std::string>& vPorts)
{
    FillControllerList();
    if (!IsSerialAttached() || !IsControllerReady())
        return;
    const std::string strPort = m_comm.GetPort();
    // The connect button's handling for a ready link: closed, with the disconnect message.
    if (std::find(vPorts.begin(), vPorts.end(), strPort) == vPorts.end() && !m_bClosing)
        CloseActiveLink(ELinkEnd::Lost);
}

void CMainForm::OnUploadCompleted()
{
    // The controller restarts with the new firmware: the link ends here.
    CloseActiveLink(ELinkEnd::User);
    CMsgBox::Show(this, "IDS_FWMSG_UPLOAD_COMPLETED", QMessageBox::Information);
}

void CMainForm::OnFactoryReset()
{
    // Every setting of the controller goes: asked first, and the pages show the reset values
    // before anything can be written again.
    if (CMsgBox::Show(this, "IDS_MSG_FACTORYRESET_ASK", QMessageBox::Question,
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    if (!IsControllerReady() || m_func.SystemCommand(KSYS_FACTORY_RESET) != 1)
        return;
    RereadConfiguration(
        [this](bool bOk)
        {
            if (bOk)
                CMsgBox::Show(this, "IDS_MSG_FACTORYRESET_DONE", QMessageBox::Information);
        });
}

// ---------------------------------------------------------------- reading again

bool CMainForm::RereadConfiguration(std::function<void(bool)> fnDone, int nDelayMs,
                                    std::function<void()> fnBeforeRead)
{
    if (!IsControllerReady() && !m_bRereading)
        return false;
    if (fnDone)
        m_vRereadDone.push_back(std::move(fnDone));
    if (m_bRereading)
    {
        // One read serves every change that came meanwhile; a command that must precede it
        // still goes out.
        if (fnBeforeRead)
            QTimer::singleShot(nDelayMs, this, std::move(fnBeforeRead));
        return true;
    }
    m_bRereading = true;
    m_nReadShown = -1;
    m_nRereadTab = m_pTab->currentIndex();
    m_pTab->setEnabled(false);
    m_pExport->setEnabled(false);
    m_pImport->setEnabled(false);
    m_pFactoryReset->setEnabled(false);
    SetLinkState(ELinkState::Reading);
    QTimer::singleShot(nDelayMs, this,
                       [this, fnBeforeRead = std::move(fnBeforeRead)]
                       {
                           if (!m_bRereading)
                               return;
                           if (fnBeforeRead)
                               fnBeforeRead();
                           if (m_func.ReadAllAgain() != 1)
                           {
                               FinishReread(false);
                               SetUiState(false);
                           }
                       });
    return true;
}

void CMainForm::FinishReread(bool bOk)
{
    m_bRereading = false;
    if (bOk && m_nRereadTab >= 0 && m_nRereadTab < m_pTab->count() &&
        m_pTab->isTabVisible(m_nRereadTab))
        m_pTab->setCurrentIndex(m_nRereadTab);
    auto vDone = std::move(m_vRereadDone);
    m_vRereadDone.clear();
    for (auto& fn : vDone)
        fn(bOk);
}

// ---------------------------------------------------------------- connection indicator

QString CMainForm::ConnectedText() const
{
    return LangText::Text(IsSerialAttached()  ? "IDS_MSG_CONNECT"
                          : IsLocalAttached() ? "IDS_MSG_FILECONNECTION"
                                              : "IDS_MSG_TCPCONNECTION");
}

void CMainForm::SetLinkState(ELinkState eState)
{
    m_eLinkState = eState;
    ShowLinkState();
}

void CMainForm::UpdateLinkState(int nMsg, int32_t nResult)
{
    if ((nMsg == KMSG_CONNECT && nResult == 1) || nMsg == KMSG_READ)
        m_bLinkAnswered = true;
    if (m_eLinkState == ELinkState::Searching && m_bLinkAnswered && HasLink() && !m_bClosing)
        m_eLinkState = ELinkState::Reading;
    if (m_eLinkState == ELinkState::Reading)
        ShowLinkState();
}

QString CMainForm::LinkPlace() const
{
    if (m_pszLinkPlaceKey == nullptr)
        return {};
    if (m_strLinkPlaceArg.isEmpty())
        return LangText::Text(m_pszLinkPlaceKey);
    return LangText::Format(m_pszLinkPlaceKey, m_strLinkPlaceArg);
}

QString CMainForm::LinkStateText() const
{
    const QString strPlace = LinkPlace();
    switch (m_eLinkState)
    {
    case ELinkState::Idle:
        return LangText::Text("IDS_LINK_IDLE");
    case ELinkState::Searching:
        return LangText::Format("IDS_LINK_SEARCHING", strPlace);
    case ELinkState::Reading:
    {
        int nPercent = 0;
        auto lock = m_func.LockInfo();
        if (const stKORDEXIDENT* pIdent = m_func.GetIdentity())
            if (pIdent->bReadDone == 0)
                nPercent = ReadProgress(pIdent->nReadIndex);
        return LangText::Format("IDS_LINK_READING", strPlace, nPercent);
    }
    case ELinkState::Ready:
        return LangText::Format("IDS_LINK_READY", strPlace);
    case ELinkState::Lost:
        return LangText::Format("IDS_LINK_LOST", strPlace);
    case ELinkState::NotFound:
        return LangText::Format("IDS_LINK_NOTFOUND", strPlace);
    }
    return {};
}

void CMainForm::ShowLinkState()
{
    if (m_pLinkState == nullptr)
        return;
    QColor clr(90, 90, 90);
    switch (m_eLinkState)
    {
    case ELinkState::Searching:
    case ELinkState::Reading:
        clr = s_clrProgress;
        break;
    case ELinkState::Ready:
        clr = QColor(0, 120, 40);
        break;
    case ELinkState::Lost:
    case ELinkState::NotFound:
        clr = QColor(200, 0, 0);
        break;
    case ELinkState::Idle:
        break;
    }
    QPalette pal = m_pLinkState->palette();
    pal.setColor(QPalette::WindowText, clr);
    m_pLinkState->setPalette(pal);
    m_pLinkState->setText(QStringLiteral("\u25CF ") + LinkStateText());
}

// ---------------------------------------------------------------- serial access

std::function<int(const std::string&)> CMainForm::s_fnSerialAccess = [](const std::string& strPath)
{ return ::access(strPath.c_str(), R_OK | W_OK) == 0 ? 0 : errno; };

bool CMainForm::ReportSerialDenied(const std::string& strPort)
{
    const std::vector<std::string> vPorts =
        strPort.empty() ? CSerialPort::EnumeratePortPaths() : std::vector<std::string>{strPort};
    QStringList vDenied;
    QString strGroup;
    for (const std::string& strPath : vPorts)
    {
        if (s_fnSerialAccess(strPath) != EACCES)
            continue;
        vDenied << QString::fromStdString(strPath);
        // The group that owns the device is the one to join (normally "dialout").
        struct stat st
        {
        };
        if (strGroup.isEmpty() && ::stat(strPath.c_str(), &st) == 0 && st.st_gid != 0)
            if (const group* pGroup = ::getgrgid(st.st_gid))
                strGroup = QString::fromLocal8Bit(pGroup->gr_name);
    }
    // The automatic search goes on while any port can be opened.
    if (vDenied.isEmpty() || vDenied.size() < static_cast<qsizetype>(vPorts.size()))
        return false;
    if (strGroup.isEmpty())
        strGroup = QStringLiteral("dialout");
    const QString strText = LangText::Format("IDS_MSG_SERIAL_DENIED",
                                             vDenied.join(QLatin1String(", ")), strGroup, strGroup);
    CMsgBox::ShowText(this, LangText::BodyOf(strText), LangText::CaptionOf(strText),
                      QMessageBox::Warning);
    SetLinkState(ELinkState::Idle);
    return true;
}

void CMainForm::OnExport()
{
    CConfigTransfer(*this).Export();
}

void CMainForm::OnImport()
{
    CConfigTransfer(*this).Import();
}

// ---------------------------------------------------------------- notices

std::string CMainForm::ComPortPath(const QString& strText)
{
    if (!strText.startsWith(QLatin1String("COM")))
        return {};
    // The Windows port names map onto the standard serial devices.
    const int nPort = ComNumber(strText);
    if (nPort < 1 || nPort > 255)
        return {};
    return "/dev/ttyS" + std::to_string(nPort - 1);
}

int CMainForm::ReadProgress(int nReadIndex)
{
    return (nReadIndex * 200 + g_nReadAllEntries) / (2 * g_nReadAllEntries);
}

void CMainForm::NotifyPages(std::initializer_list<int> tabs,
                            const std::function<void(CTabPage*)>& fn)
{
    // A page not made yet shows the record as it is when it is made.
    for (int nTab : tabs)
        if (CTabPage* pPage = CreatedPage(nTab))
            fn(pPage);
}

void CMainForm::OnKordexRxData(int nMsg, int32_t nResult)
{
    const bool bReady = IsControllerReady();
    // The status notices go to the pages that show what they carry.
    if (const auto it =
            std::find_if(std::begin(s_aStatusSubscriptions), std::end(s_aStatusSubscriptions),
                         [nMsg](const stSTATUSSUBSCRIPTION& sub) { return sub.nMsg == nMsg; });
        it != std::end(s_aStatusSubscriptions))
    {
        if (bReady)
            NotifyPages(it->tabs, [nMsg](CTabPage* pPage) { pPage->OnStatusNotice(nMsg); });
        emit RxData(nMsg, nResult);
        return;
    }
    switch (nMsg)
    {
    case KMSG_SYSTEM:
        if (nResult & 0x10)
            CMsgBox::Show(this, "IDS_MSG_FACTORYDATA_SUCCESS", QMessageBox::Information);
        break;
    case KMSG_READ:
    {
        // The read-all moves on from the receiving thread: the progress is that of the answer
        // at hand, shown once per entry (a repeated answer on a noisy line shows nothing new).
        const int nPos = FindReadAllEntry(static_cast<uint32_t>(nResult));
        if (nPos > m_nReadShown && IsReadingAll())
        {
            m_nReadShown = nPos;
            SetStatus(QStringLiteral("%1 [%2%]").arg(ConnectedText()).arg(ReadProgress(nPos)),
                      s_clrProgress);
        }
        if (nResult >= 0x2000 && nResult <= 0x2000000)
            if (CTabPage* pPage = CreatedPage(TAB_PROJ1))
                pPage->Refresh();
        break;
    }
    case KMSG_MERGED_READ:
    {
        // A write of one field read its register first: the other fields there may have been
        // changed by another program, so the page in front and every page showing them are
        // filled again.
        const auto dwAddress = static_cast<uint32_t>(nResult & 0xFFFF);
        const int nCount = nResult >> 16;
        if (bReady)
            for (CTabPage* pPage : CreatedPages())
                if ((pPage->parentWidget() == m_pTab->currentWidget() ||
                     pPage->Binder().Covers(dwAddress, nCount)))
                    pPage->Refresh();
        break;
    }
    case KMSG_CLOCK_GET:
    case KMSG_CLOCK_SET:
        m_timerClock.stop();
        NotifyPages({TAB_TOUCHLCD}, [](CTabPage* pPage) { pPage->OnClockNotice(); });
        if (m_func.GetClock().nMonth != 0)
            m_timerClock.start(1000);
        break;
    case KMSG_FW_DATA:
        NotifyPages({TAB_UPDATE}, [nResult](CTabPage* pPage)
                    { pPage->OnFirmwareAck(static_cast<uint32_t>(nResult)); });
        break;
    case KMSG_FW_END:
        // The update page owns the upload: it tells a real result from a stray answer and
        // reports a completed upload back (OnUploadCompleted).
        NotifyPages({TAB_UPDATE}, [nResult](CTabPage* pPage) { pPage->OnFirmwareEnd(nResult); });
        break;
    case KMSG_CONNECT:
        m_nReadShown = -1;
        if (m_flow.GetState() == CLinkFlow::eState::Connecting && nResult == 1 && HasLink())
            SetStatus(ConnectedText(), s_clrProgress);
        break;
    case KMSG_IR:
        NotifyPages({TAB_PROJ1}, [nResult](CTabPage* pPage) { pPage->OnIrLearnAnswer(nResult); });
        break;
    case KMSG_PORTDATA:
    {
        // A burst may queue several records before its first notice is handled: each record
        // goes to the page of its port, which takes it; one that nobody takes is dropped.
        CSafeBuffer& queue = m_func.PortData();
        auto lock = queue.Lock();
        while (queue.Size() >= 3)
        {
            const uint8_t* pHead = queue.Head();
            const uint8_t byPort = pHead[0];
            const size_t nRecord = 3 + size_t(pHead[1] | pHead[2] << 8);
            const size_t nBefore = queue.Size();
            if (byPort == KPORT_PROJECTOR1 || byPort == KPORT_PROJECTOR2)
                NotifyPages({byPort == KPORT_PROJECTOR1 ? TAB_PROJ1 : TAB_PROJ2},
                            [](CTabPage* pPage) { pPage->OnPortData(); });
            if (queue.Size() == nBefore)
                queue.Remove(nRecord);
        }
        break;
    }
    default:
        break;
    }
    emit RxData(nMsg, nResult);
}

void CMainForm::OnKordexRxTimeout(int nReason)
{
    switch (nReason)
    {
    case KMSG_FW_DATA:
        NotifyPages({TAB_UPDATE}, [](CTabPage* pPage) { pPage->OnFirmwareTimeout(); });
        break;
    default:
        break;
    }
}

bool CMainForm::IsReadingAll() const
{
    const CLinkFlow::eState eState = m_flow.GetState();
    return m_bRereading || eState == CLinkFlow::eState::Connecting ||
           eState == CLinkFlow::eState::Reading;
}

void CMainForm::OnControllerIdentified(bool bFirmwareOnly)
{
    ClearStatus();
    SetUiState(bFirmwareOnly);
    emit ControllerReady(bFirmwareOnly);
}

void CMainForm::OnLinkEnd(int nReason)
{
    if (m_bClosing)
        return;
    if (nReason != CLinkFlow::RESULT_NOT_FOUND)
    {
        CloseActiveLink(ELinkEnd::Lost);
        return;
    }
    const bool bNetwork = IsNetworkAttached();
    if (!HasLink())
        return;
    m_pControllers->setEnabled(true);
    CloseLink();
    SetUiState(false);
    SetStatus(LangText::Text(bNetwork ? "IDS_MSG_TCPNOTFOUND" : "IDS_MSG_COMNOTFOUND"), Qt::black,
              s_nMessageMs);
    emit LinkEnded(ELinkEnd::NotFound);
}

void CMainForm::OnClockTick()
{
    if (!IsControllerReady())
    {
        m_timerClock.stop();
        return;
    }
    auto clockNotice = [](CTabPage* pPage) { pPage->OnClockNotice(); };
    stKORDEXCLOCK clock = m_func.GetClock();
    if (clock.nMonth == 0 || clock.nDay == 0)
    {
        m_timerClock.stop();
        NotifyPages({TAB_TOUCHLCD}, clockNotice);
        return;
    }
    const QDateTime dtNow(QDate(clock.nYear, clock.nMonth, clock.nDay),
                          QTime(clock.nHour, clock.nMinute, clock.nSecond), Qt::UTC);
    if (!dtNow.isValid())
    {
        // A clock that is no calendar time gets the PC's time instead.
        m_func.SetClockNow();
        return;
    }
    const QDateTime dtNext = dtNow.addSecs(1);
    clock.nYear = dtNext.date().year();
    clock.nMonth = dtNext.date().month();
    clock.nDay = dtNext.date().day();
    clock.nDayOfWeek = dtNext.date().dayOfWeek() % 7;
    clock.nHour = dtNext.time().hour();
    clock.nMinute = dtNext.time().minute();
    clock.nSecond = dtNext.time().second();
    m_func.StoreClock(clock);
    NotifyPages({TAB_TOUCHLCD}, clockNotice);
}
