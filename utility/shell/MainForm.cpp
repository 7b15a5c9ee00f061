#include "utility/shell/MainForm.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QComboBox>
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
#include <QVBoxLayout>

#include "common/CmdLine.h"
#include "common/DebugTrace.h"
#include "link/SerialPort.h"
#include "protocol/KordexFunc.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/PageFactory.h"
#include "utility/pages/projector/TabPagePROJ.h"
#include "utility/pages/lcd/TabPageTOUCHLCD.h"
#include "utility/pages/TabPage.h"
#include "utility/pages/maintenance/TabPageUPDATE.h"
#include "utility/shell/ConfigTransfer.h"
#include "utility/shell/ControllerList.h"
#include "utility/shell/FormLink.h"
#include "utility/shell/LinkChoice.h"
#include "utility/base/AccessKit.h"
#include "utility/base/ConfigReread.h"
#include "utility/base/LangText.h"
#include "utility/shell/LinkIndicator.h"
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

// A tab shows its title as it stands; '&' would otherwise mark a mnemonic.
QString TabTitle(int nTab)
{
    QString strTitle = LangText::Text(s_apszTabKeys[nTab]);
    if (!strTitle.isEmpty())
        strTitle += QLatin1String(s_apszTabSuffix[nTab]);
    strTitle.replace(QLatin1Char('&'), QLatin1String("&&"));
    return strTitle;
}

} // namespace

CMainForm::CMainForm(CMainApp& app, QWidget* pParent)
    : QWidget(pParent), m_app(app), m_func(app.Func()), m_link(app.Link())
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
                ReleasePages();
                SetLinkState(eEnd == ELinkEnd::Lost       ? ELinkState::Lost
                             : eEnd == ELinkEnd::NotFound ? ELinkState::NotFound
                                                          : ELinkState::Idle);
            });
}

CMainForm::~CMainForm()
{
    ConfigReread::SetHandler({});
    ConfigImport::SetHandler({});
    m_link.SetDirect({}, {});
    m_link.disconnect(this);
    m_timerClock.stop();
    // At the very end the window is gone, so the close may wait here; the link inside the
    // program (an offline session's) goes after the form.
    m_link.CloseNow();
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
    connect(&m_link, &CFormLink::RxData, this,
            [this](int nMsg, int32_t nResult)
            {
                OnKordexRxData(nMsg, nResult);
                UpdateLinkState(nMsg, nResult);
            });
    connect(&m_link, &CFormLink::RxTimeout, this, &CMainForm::OnKordexRxTimeout);
    connect(&m_link, &CFormLink::Ready, this, &CMainForm::OnControllerIdentified);
    connect(&m_link, &CFormLink::Ended, this, &CMainForm::OnLinkEnd);
    connect(&m_link, &CFormLink::Closing, this, &CMainForm::OnLinkClosing);
    connect(&m_link, &CFormLink::Closed, this, [this] { m_pConnect->setEnabled(true); });
    ConfigReread::SetHandler([this](ConfigReread::Done fnDone)
                             { return RereadConfiguration(std::move(fnDone)); });
    // Import on projector #1 controlled by infrared loads a whole configuration file instead.
    ConfigImport::SetHandler([this] { OnImport(); });

    // Every tab holds its page's place; a page is made when its tab is first shown (or when
    // it is asked for), so that the window comes up before the thirteen pages are built.
    {
        // The first tab's page is made once every tab is there, not on the first tab's
        // arrival.
        const QSignalBlocker block(m_pTab);
        for (int i = 0; i < TAB_COUNT; ++i)
        {
            auto* pHolder = new QWidget(m_pTab);
            auto* pHolderLayout = new QVBoxLayout(pHolder);
            pHolderLayout->setContentsMargins(0, 0, 0, 0);
            m_pTab->addTab(pHolder, TabTitle(i));
        }
    }
    // Making the shown page also orders Tab: the connection bar, the tab bar, the shown page
    // and then the bottom bar.
    Page(m_pTab->currentIndex());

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
        ChooseController(QString::fromStdString(*ip));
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
    m_pConnect = new QPushButton(LangText::BuiltIn("IDC_BUTTON_CONNECT"), pFrame);
    m_pConnect->setObjectName(QString::number(IDC_CONNECT));
    m_pConnect->setMinimumWidth(110);
    m_pConnect->setAutoDefault(false);
    // Below them the lasting state of the connection, which no message clears.
    m_pLinkState = new QLabel(pFrame);
    m_pLinkState->setObjectName(QString::number(IDC_LINKSTATE));
    m_pLinkState->setTextFormat(Qt::PlainText);
    m_pLinkState->setFont(UiFonts::Bold());
    m_pIndicator = std::make_unique<CLinkIndicator>(*m_pLinkState);
    m_pIndicator->DescribeOn({m_pControllers, m_pConnect});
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
                if (m_pControllers->isEnabled() && !m_link.HasLink())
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
    m_pExport = new QPushButton(LangText::BuiltIn("IDC_BUTTON_SAVE"), this);
    m_pExport->setObjectName(QString::number(IDC_EXPORT));
    m_pImport = new QPushButton(LangText::BuiltIn("IDC_BUTTON_LOAD"), this);
    m_pImport->setObjectName(QString::number(IDC_IMPORT));
    m_pFactoryReset = new QPushButton(LangText::BuiltIn("IDC_BUTTON_FACTORYRESET"), this);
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
    // Shown and laid out now: a layout shows a widget added to a shown holder only later, from
    // the event loop, and an export pictures the page as soon as its tab is chosen.
    pPage->show();
    pHolder->layout()->activate();
}

void CMainForm::AttachUpdatePage(CTabPageUPDATE& update)
{
    CTabPageUPDATE* pUpdate = &update;
    pUpdate->SetFolders(m_app.DataFolder(), m_app.ProgramFolder());
    connect(pUpdate, &CTabPageUPDATE::UploadCompleted, this, &CMainForm::OnUploadCompleted);
    // Block answers and their timeouts drive the upload from the link's thread, as in
    // kordexctl; everything else (the finish answer too) comes the usual way.
    m_link.SetDirect(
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
    const bool bUnit = !m_link.IsLocalAttached();
    // Pages that lock take the focus with them: it goes to the connection bar, the next thing
    // to use, and not to a control that is no longer there.
    QWidget* pFocus = QApplication::focusWidget();
    const bool bFocusInPages = pFocus != nullptr && m_pTab->isAncestorOf(pFocus);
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
    if (!bReady && bFocusInPages)
        FocusOutsidePages();
}

void CMainForm::FocusOutsidePages()
{
    // Where to connect next, else the connect button.
    for (QWidget* pWidget :
         {static_cast<QWidget*>(m_pControllers), static_cast<QWidget*>(m_pConnect)})
        if (pWidget->isEnabled())
        {
            pWidget->setFocus(Qt::OtherFocusReason);
            return;
        }
}

void CMainForm::FillControllerList()
{
    const QString strRemembered = m_pControllers->currentText();
    const QSignalBlocker block(m_pControllers);
    m_pControllers->clear();
    m_pControllers->addItem(QString::fromLatin1(LinkChoice::s_pszSerialEntry));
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
    else if (m_link.IsNetworkAttached() && IsControllerReady() && !strRemembered.isEmpty())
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
    m_pIndicator->Show();
    // The lists and the tab bar have no label beside them: their names are texts of their own.
    m_pControllers->setAccessibleName(LangText::Text("IDC_COMBO_CONTROLLER"));
    m_pLanguage->setAccessibleName(LangText::Text("IDC_COMBO_LANGUAGE"));
    m_pTab->setAccessibleName(LangText::Text("IDC_TAB_PAGES"));
    m_pTab->tabBar()->setAccessibleName(LangText::Text("IDC_TAB_PAGES"));
    for (CTabPage* pPage : CreatedPages())
        pPage->ApplyTexts();
    AccessKit::NameControls(this);
}

void CMainForm::OnExport()
{
    CConfigTransfer(*this).Export();
}

void CMainForm::OnImport()
{
    CConfigTransfer(*this).Import();
}
