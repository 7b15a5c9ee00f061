#pragma once

#include <vector>
#include <string>

#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QTimer>

class CMainApp;
class CMainForm;
class COfflineSession;
class QAction;
class QMenu;

// The utility's top-level window around the main form: fixed size, minimise only, snapping to
// the work area's edges. It watches the serial ports coming and going and hands the
// wake-on-LAN settings over to the LUMOR agent.
class CTrafficWindow;

class CMainFrm : public QMainWindow
{
    Q_OBJECT

public:
    // A frame edge this close to a work-area edge (or beyond it) jumps onto it.
    static constexpr int s_nSnapDistance = 15;
    // How often the serial port list is compared with the system's.
    static constexpr int s_nPortWatchMs = 1000;

    explicit CMainFrm(CMainApp& app);
    ~CMainFrm() override;

    // Builds the form, sizes the frame to it and starts the port watch. 1 on success.
    int Create();
    // The window is up: the form's initial update.
    void OnShown();

    CMainForm* Form() const { return m_pForm; }
    COfflineSession* Offline() const { return m_pOffline; }

    // Offline editing: the pages edit a configuration file with no controller ("--open" and
    // the menu's Open); Save writes it back. Open shows a message and returns false when the
    // file cannot be used.
    bool OpenFile(const QString& strFile);
    void OnOpenFile();
    void OnSaveFile();
    // File > Compare: the controller against the factory settings, a file or a backup.
    void ShowCompare();
    class CCompareDialog* Compare() const { return m_pCompare; }
    // File > Room Report: asks for a PDF file name and writes the room report into it.
    void OnRoomReport();

    // Writes LUMOR.ini from the active record and makes a running agent reload, or starts the
    // agent when this PC holds the wake-on-LAN adapter (else the status line says why none was
    // started); "IDS_MSGBOX_LUMOR_NOTFOUND" when it cannot be started. nOffTime -1 leaves
    // "OFF_TIME" as it is. Without an active record nothing is written. Returns 1 when an agent
    // was reached or started.
    int AgentRefresh(int nOffTime = -1);

    // The traffic window (menu View > Traffic, "kordex --traffic"); made when first shown.
    void ShowTraffic();
    CTrafficWindow* Traffic() const { return m_pTraffic; }

    // Compares the present serial ports with the last enumeration and tells the form.
    void CheckSerialPorts();

    // Where a frame at rcFrame lands after snapping to the work area rcWork.
    static QPoint SnapToWorkArea(const QRect& rcFrame, const QRect& rcWork,
                                 int nDistance = s_nSnapDistance);

protected:
    void moveEvent(QMoveEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    CMainApp& m_app;
    void BuildMenu();
    void ApplyMenuTexts();
    void OnFileChanged(const QString& strFile);

    CMainForm* m_pForm = nullptr;
    COfflineSession* m_pOffline = nullptr;
    QMenu* m_pFileMenu = nullptr;
    QAction* m_pOpenAction = nullptr;
    QAction* m_pSaveAction = nullptr;
    QAction* m_pCompareAction = nullptr;
    QAction* m_pReportAction = nullptr;
    class CCompareDialog* m_pCompare = nullptr;
    class CRoomReport* m_pReport = nullptr;
    QMenu* m_pViewMenu = nullptr;
    QAction* m_pTrafficAction = nullptr;
    CTrafficWindow* m_pTraffic = nullptr;
    QTimer m_timerPorts;
    std::vector<std::string> m_vPorts;
    bool m_bSnapping = false;
    bool m_bCloseReady = false;
};

// The main frame (null before its creation and after its end); owner of the agent message box.
extern CMainFrm* g_pMainFrm;
