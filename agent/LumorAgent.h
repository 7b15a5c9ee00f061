#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "agent/AdapterInfo.h"
#include "agent/LumorSettings.h"
#include "agent/PowerOff.h"
#include "agent/SockLumor.h"

class CMainFrm;
class QSocketNotifier;
class CTrayCtrl;

// What the agent is given from outside: destination, files, and the seams tests replace.
struct stLumorAgentConfig
{
    uint32_t dwTarget = CSockLumor::s_dwBroadcast; // host order
    int nTargetPort = CSockLumor::s_nDefaultPort;
    std::string sSettingsPath;    // LUMOR.ini
    std::string sAutostartFolder; // where the autostart entry lives
    std::string sExePath;         // the running executable, the entry's command
    PowerOff::Action fnPowerOff;
    AdapterInfo::Provider fnAdapters;
    // The error box of a failed autostart registration (text, caption).
    std::function<void(const QString&, const QString&)> fnMessageBox;
    // Opens the configuration program (RUN_HWND, RUN_PROG); replaced in tests.
    std::function<void(const std::string&, const std::string&)> fnOpenProgram;
    stLumorTiming timing;
    int nTickMs = 1000;           // timer 310: one countdown second
    int nSearchTimeoutMs = 10000; // timer 316: no reply at all after opening
    bool bDryRun = false;         // the power-off only records the request
};

// The agent's main window logic: settings and link, the tray states, the countdown and the
// power-off. Everything here runs on the GUI thread; the link's threads reach it by posted
// calls that carry the link's id, so a call of a link that was replaced meanwhile is dropped.
class CLumorAgent : public QObject, private ILumorNotify
{
    Q_OBJECT

public:
    static constexpr int s_nTimerCountdown = 310;
    static constexpr int s_nTimerSearch = 316;

    CLumorAgent(const stLumorAgentConfig& config, CTrayCtrl* pTray, CMainFrm* pFrame,
                QObject* pParent = nullptr);
    ~CLumorAgent() override;

    // Reads the settings and opens a new link: 1 when valid, 0 (tray hidden) when not.
    int Load();
    // Reload asked for by the utility: Load, and end the agent when the settings are invalid.
    int Reload();

    // Link notifications, on the GUI thread.
    void OnSearchReply(const uint8_t* pFrame, uint32_t dwSender, int nSenderPort);
    void OnPollReply(int nRequest);
    void OnRxTimeout(int nPending);
    // Timer handlers; tests call them directly.
    void OnSearchTimeout();
    void OnCountdownTick();

    // The user clicked the countdown window.
    void CancelByUser();
    // "Open" in the tray menu, a double click, or a balloon click in the error state.
    void OpenConfigProgram();
    void OnBalloonClicked();

    // balloon text, icon and tooltip text numbers, each 0 for none.
    void SetTrayState(int nBalloon, int nIcon, int nTip);

    int TrayState() const { return m_nTrayState; }
    bool CountdownMark() const { return m_bCountdownMark; }
    bool CountdownRunning() const { return m_tmCountdown.isActive(); }
    bool SearchTimerRunning() const { return m_tmSearch.isActive(); }
    int Counter() const { return m_nCounter; }
    CSockLumor* Link() const { return m_pLink.get(); }
    const stLumorSettings& Settings() const { return m_settings; }

signals:
    // Invalid settings on reload: the program ends.
    void endRequested();

private:
    // One notification of a link, handed from its thread to this one.
    struct stLinkEvent
    {
        uint64_t nLinkId = 0;
        bool bTimeout = false;
        int nPending = 0;
        std::array<uint8_t, 18> abyFrame{};
        int nLength = 0;
        uint32_t dwSender = 0;
        int nSenderPort = 0;
    };

    void OnLumorRxData(uint64_t nLinkId, const uint8_t* pFrame, int nLength,
                       uint32_t dwSender, int nSenderPort) override;
    void OnLumorRxTimeout(uint64_t nLinkId, int nPending) override;

    // The link's threads queue their events under a lock and wake this thread, which takes
    // them in order.
    void PostLinkEvent(const stLinkEvent& ev);
    void OnLinkEvents();

    void StartCountdown(int nSeconds);
    void StopCountdown();

    stLumorAgentConfig m_config;
    CTrayCtrl* m_pTray;
    CMainFrm* m_pFrame;
    stLumorSettings m_settings;
    std::unique_ptr<CSockLumor> m_pLink;
    uint64_t m_nLinkId = 0;

    int m_fdWake = -1;
    QSocketNotifier* m_pWake = nullptr;
    std::mutex m_mtxEvents;
    std::vector<stLinkEvent> m_vEvents;

    QTimer m_tmCountdown; // 310
    QTimer m_tmSearch;    // 316
    int m_nTrayState = 0;
    bool m_bCountdownMark = false;
    int m_nCounter = 0;
    int m_nPowerOffTries = 0;
    int m_nPowerOffResult = -1;
};
