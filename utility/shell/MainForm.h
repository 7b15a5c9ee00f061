#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "utility/shell/LinkIndicator.h"

class CDeviceLink;
class CFormLink;
class CKordexFunc;
class CMainApp;
class CTabPage;
class CTabPageUPDATE;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

// The one form of the utility: the connection bar, the thirteen settings pages, the language
// list, export, import, factory reset and the version. It starts and ends connections on the
// application's link (CFormLink) and shows them, and receives every notice of the links and
// the protocol object after the connection flow (on the interface thread), so every
// controller answer reaches the pages through it.
class CMainForm : public QWidget
{
    Q_OBJECT

public:
    // Control ids, used as object names.
    enum : int
    {
        IDC_FRAME = 1011,
        IDC_STATUS = 1012,
        IDC_LINKSTATE = 1013,
        IDC_PAGE_RECT = 1020,
        IDC_TAB = 1021,
        IDC_EXPORT = 1031,
        IDC_IMPORT = 1032,
        IDC_FACTORYRESET = 1033,
        IDC_CONTROLLERS = 1135,
        IDC_CONNECT = 1136,
        IDC_LANGUAGE = 10068,
        IDC_VERSION = 10094,
    };
    // Timers, named like the controls they serve.
    enum : int
    {
        TIMER_STATUS = 1012, // clears the status line
        TIMER_CLOCK = 3552,  // the controller clock's second
    };
    // Tabs with a role of their own.
    enum : int
    {
        TAB_STARTUP = 0,
        TAB_TOUCHLCD = 3,
        TAB_NETWORK = 4,
        TAB_PROJ1 = 6,
        TAB_PROJ2 = 7,
        TAB_SOUND = 8,
        TAB_UPDATE = 11,
        TAB_SIC = 12,
        TAB_COUNT = 13,
    };
    // Why a connection ended (LinkEnded).
    enum class ELinkEnd
    {
        User,
        Lost,
        NotFound,
    };

    // The lasting connection indicator.
    using ELinkState = CLinkIndicator::EState;

    static constexpr const char* s_pszFormTitle = "ORVENT+PELL+FORM";
    static inline const QColor s_clrProgress = QColor(0, 0, 153);
    static constexpr int s_nMessageMs = 2000;
    // A page's note stays long enough to be read.
    static constexpr int s_nNoteMs = 10000;

    explicit CMainForm(CMainApp& app, QWidget* pParent = nullptr);
    ~CMainForm() override;

    // Builds the controls and pages, the language and controller lists, and posts the
    // connection of "/ip=" when it was given.
    void Create();
    // Places the pages and sets the interface state with the firmware-only flag clear.
    void InitialUpdate();

    // --- status line ---
    // Text and colour; cleared after nClearMs when that is not 0.
    void SetStatus(const QString& strText, const QColor& clr = Qt::black, int nClearMs = 0);
    void ClearStatus() { SetStatus(QString()); }
    QString StatusText() const;
    QColor StatusColour() const;

    // --- interface state ---
    // Enables everything that needs a ready controller; firmware-only controllers show only
    // the update and maintenance tab. Then every page is refreshed.
    void SetUiState(bool bFirmwareOnly);
    // Gives the focus to the connection bar (the controller list, else the connect button).
    void FocusOutsidePages();
    void FillControllerList();
    // Chooses a language by name (a file of the language folder), saves the choice and sets
    // every text.
    void ApplyLanguage(const QString& strName);
    void ApplyTexts();
    QString LanguageFolder() const;

    // --- commands ---
    void OnConnectButton();
    // Ends the connection there is, as the connect button does (nothing without one).
    void Disconnect();
    // Connects through a link inside the program (a configuration file's controller model):
    // the handshake and the read-all run on it as on any link; strPlace names it in the
    // connection indicator. A link that is still there is closed first (without a LinkEnded:
    // the caller ends it with Disconnect when it means to). Such a link has no unit behind it:
    // firmware, live tests and factory reset stay off while it is attached.
    void ConnectLocal(CDeviceLink& link, const QString& strPlace);
    void OnFactoryReset();
    // The firmware upload of the update page ended well: close the link, tell the user.
    void OnUploadCompleted();
    void OnExport();
    void OnImport();
    void OnLanguageChanged(int nIndex);
    // Shows the next (nStep 1) or previous (-1) page that is shown and enabled.
    void StepPage(int nStep);
    // The serial ports changed (the frame's watch): refill the list, and close a ready serial
    // link whose port is gone.
    void OnSerialPortsChanged(const std::vector<std::string>& vPorts);

    // --- reading the record again ---
    // After the controller changed outside the pages (import, factory reset, factory data,
    // firmware): the pages and the transfer buttons are disabled at once, fnBeforeRead runs
    // after nDelayMs (a command that must precede the read), the whole record is read again
    // (the record is not ready meanwhile, so no page can write from it), every page is
    // refreshed on the tab it was on, and fnDone runs. bOk is false when the link ended first.
    // Returns false without a ready controller.
    bool RereadConfiguration(std::function<void(bool bOk)> fnDone = {}, int nDelayMs = 0,
                             std::function<void()> fnBeforeRead = {});
    // Work that changes the controller and reads its changes back itself (an import): the
    // pages and the transfer buttons are disabled as for a read-again until ReleasePages, which
    // refreshes every page from the record on the tab it was on (while the controller is still
    // there) and starts the reads asked for meanwhile. HoldPages is false without a ready
    // controller or while the record is read.
    bool HoldPages();
    void ReleasePages();
    bool IsRereading() const { return m_bRereading || m_bHeld; }

    // --- connection indicator ---
    ELinkState LinkState() const { return m_pIndicator->State(); }
    QString LinkStateText() const { return m_pIndicator->Text(); }
    // The link's place ("network 10.0.4.21:65535") in the current language.
    QString LinkPlace() const { return m_pIndicator->Place(); }
    // Follows a notice of the link (after the form has acted on it).
    void UpdateLinkState(int nMsg, int32_t nResult);

    // The application's link: its state, and closing it (CFormLink::Close).
    CFormLink& Link() const { return m_link; }

    // --- notices (interface thread, from the connection flow) ---
    void OnKordexRxData(int nMsg, int32_t nResult);
    void OnKordexRxTimeout(int nReason);

    // Progress of the read-all sequence in percent, rounded half up.
    static int ReadProgress(int nReadIndex);
    // The one-second tick of the controller clock (timer 3552).
    void OnClockTick();

    // The page of a tab, made now if its tab was never shown.
    CTabPage* Page(int nTab);
    // Every page, all made now (an export, a test).
    std::vector<CTabPage*> Pages();
    // The page of a tab if it was made, else null; the pages made so far.
    CTabPage* CreatedPage(int nTab) const;
    std::vector<CTabPage*> CreatedPages() const;
    QTabWidget* Tabs() const { return m_pTab; }
    QComboBox* Controllers() const { return m_pControllers; }
    QComboBox* Languages() const { return m_pLanguage; }
    QTimer& ClockTimer() { return m_timerClock; }
    QTimer& StatusTimer() { return m_timerStatus; }
    CMainApp& App() const { return m_app; }

protected:
    // A page's note (a refused text and its reason) arrives as a status tip from below.
    bool event(QEvent* pEvent) override;
    // Tab from the bottom bar goes round to the connection bar.
    bool focusNextPrevChild(bool bNext) override;

signals:
    // The controller became ready (or firmware-only).
    void ControllerReady(bool bFirmwareOnly);
    // A connection ended; the link is being closed.
    void LinkEnded(CMainForm::ELinkEnd eEnd);
    // The status line changed.
    void StatusChanged(const QString& strText, const QColor& clr);
    // Every controller answer, after the form handled it (for work that waits for answers,
    // such as the confirming reads of an export).
    void RxData(int nMsg, int32_t nResult);

private:
    void BuildControls();
    // Makes the page of a tab in the place its tab holds and gives it what the form set on
    // the others: texts, enabled state, the record, the Tab order.
    void CreatePage(int nTab);
    void AttachUpdatePage(CTabPageUPDATE& update);
    void StartConnection();
    void StartSerial(const std::string& strPort);
    void StartNetwork();
    // The entry of the controller list with this address is chosen rather than repeated; a
    // new address becomes an entry.
    void ChooseController(const QString& strAddress);
    // Cases 1 to 3 of the connect button: whatever link there is gets closed.
    bool CloseActiveLink(ELinkEnd eEnd);
    // The whole record is being read (connecting or reading again).
    bool IsReadingAll() const;
    // The flow's identity answer: the record is ready, or the controller is firmware-only.
    void OnControllerIdentified(bool bFirmwareOnly);
    // The flow ended the connection (lost or not found): the links are closed.
    void OnLinkEnd(int nReason);
    bool IsControllerReady() const;
    // Disables the pages and the transfer buttons for a change outside the pages.
    void LockPages();
    // Shows the tab that was in front when the pages were locked.
    void ReturnToLockedTab();
    void FinishReread(bool bOk);
    void SetLinkState(ELinkState eState);
    // The status line's "connected" text of the attached link's kind.
    QString ConnectedText() const;
    // A fixed serial port, or every listed port for the automatic search, that this user may
    // not open: the message names them and the group that may. True when it was shown.
    bool ReportSerialDenied(const std::string& strPort);
    // A close of the link starts: a number typed goes out first, and the connect button rests.
    void OnLinkClosing();
    void NotifyPages(std::initializer_list<int> tabs, const std::function<void(CTabPage*)>& fn);

    CMainApp& m_app;
    CKordexFunc& m_func;
    CFormLink& m_link;

    QLabel* m_pStatus = nullptr;
    QLabel* m_pLinkState = nullptr;
    QComboBox* m_pControllers = nullptr;
    QPushButton* m_pConnect = nullptr;
    QComboBox* m_pLanguage = nullptr;
    QPushButton* m_pExport = nullptr;
    QPushButton* m_pImport = nullptr;
    QPushButton* m_pFactoryReset = nullptr;
    QLabel* m_pVersion = nullptr;
    QTabWidget* m_pTab = nullptr;
    std::array<CTabPage*, TAB_COUNT> m_apPages{};

    QTimer m_timerStatus;
    QTimer m_timerClock;

    bool m_bRereading = false;
    int m_nReadShown = -1; // the last read-all entry whose progress was shown
    int m_nRereadTab = 0;
    std::vector<std::function<void(bool)>> m_vRereadDone;
    bool m_bHeld = false; // HoldPages until ReleasePages
    struct stREREAD
    {
        std::function<void(bool)> fnDone;
        int nDelayMs;
        std::function<void()> fnBeforeRead;
    };
    std::vector<stREREAD> m_vHeldRereads; // asked for while the pages were held

    std::unique_ptr<CLinkIndicator> m_pIndicator;
};
