#include "agent/LumorAgent.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/eventfd.h>
#include <unistd.h>

#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSocketNotifier>

#include "agent/LumorAutostart.h"
#include "agent/LumorTexts.h"
#include "agent/MainFrm.h"
#include "agent/TrayCtrl.h"
#include "agent/TrayIcons.h"
#include "agent/WindowFinder.h"
#include "common/DebugTrace.h"
#include "common/InstanceClient.h"
#include "protocol/LumorFrame.h"

namespace
{
// A text number's string up to its last line break (the rest is a caption).
QString TextBeforeLastBreak(int nId)
{
    QString s = LumorTexts::Load(nId);
    const int nBreak = s.lastIndexOf(QLatin1Char('\n'));
    if (nBreak >= 0)
        s.truncate(nBreak);
    return s;
}

void ShowErrorBox(const QString& sText, const QString& sCaption)
{
    QMessageBox::critical(nullptr, sCaption, sText, QMessageBox::Ok);
}

// The name of a tray state for the trace.
const char* StateName(int nIcon)
{
    switch (nIcon)
    {
    case 0:
        return "hidden";
    case TrayIcons::s_nStart:
        return "start";
    case TrayIcons::s_nSearching:
        return "searching";
    case TrayIcons::s_nConnected:
        return "connected";
    case TrayIcons::s_nShutdown:
        return "power-off requested";
    case TrayIcons::s_nError:
        return "error";
    default:
        return "?";
    }
}

// The configuration program to the front when it runs (asked through its own local socket,
// else through the window list), else started without a shell.
void OpenProgram(const std::string& sTitle, const std::string& sCommand)
{
    if (!sTitle.empty() && InstanceClient::AskToShow(sTitle))
        return;
    if (!sTitle.empty() && WindowFinder::Activate(QString::fromStdString(sTitle)))
        return;
    const QString sLine = QString::fromStdString(sCommand).trimmed();
    if (sLine.isEmpty())
        return;
    // The utility writes its path as it stands, blanks included: take the whole text as the
    // program when it names one, else split it as a command line.
    QString sProgram = sLine;
    QStringList vArgs;
    if (!QFileInfo(sLine).isExecutable())
    {
        vArgs = QProcess::splitCommand(sLine);
        if (vArgs.isEmpty())
            return;
        sProgram = vArgs.takeFirst();
    }
    if (!QProcess::startDetached(sProgram, vArgs))
        DebugTrace(true, "CLumorAgent: cannot start %s\n", qPrintable(sProgram));
}
} // namespace

CLumorAgent::CLumorAgent(const stLumorAgentConfig& config, CTrayCtrl* pTray, CMainFrm* pFrame,
                         QObject* pParent)
    : QObject(pParent), m_config(config), m_pTray(pTray), m_pFrame(pFrame)
{
    if (!m_config.fnPowerOff)
        m_config.fnPowerOff = PowerOff::Logind();
    if (!m_config.fnAdapters)
        m_config.fnAdapters = AdapterInfo::SystemProvider();
    if (!m_config.fnMessageBox)
        m_config.fnMessageBox = ShowErrorBox;
    if (!m_config.fnOpenProgram)
        m_config.fnOpenProgram = OpenProgram;

    m_fdWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_pWake = new QSocketNotifier(m_fdWake, QSocketNotifier::Read, this);
    connect(m_pWake, &QSocketNotifier::activated, this, &CLumorAgent::OnLinkEvents);

    m_tmCountdown.setInterval(m_config.nTickMs);
    m_tmSearch.setInterval(m_config.nSearchTimeoutMs);
    connect(&m_tmCountdown, &QTimer::timeout, this, &CLumorAgent::OnCountdownTick);
    connect(&m_tmSearch, &QTimer::timeout, this, &CLumorAgent::OnSearchTimeout);
    connect(m_pFrame, &CMainFrm::cancelRequested, this, &CLumorAgent::CancelByUser);
    connect(m_pTray, &CTrayCtrl::openRequested, this, &CLumorAgent::OpenConfigProgram);
    connect(m_pTray, &CTrayCtrl::balloonClicked, this, &CLumorAgent::OnBalloonClicked);
}

CLumorAgent::~CLumorAgent()
{
    // The link's threads end before the object they notify.
    m_pLink.reset();
    delete m_pWake;
    ::close(m_fdWake);
}

int CLumorAgent::Load()
{
    m_pLink.reset();
    m_settings = LumorSettings::Read(m_config.sSettingsPath);
    if (!m_settings.IsValid())
    {
        DebugTrace(true, "CLumorAgent::Load: settings not valid\n");
        m_tmSearch.stop();
        SetTrayState(0, 0, 0);
        return 0;
    }

    if (LumorAutostart::Ensure(m_config.sExePath, m_config.sAutostartFolder) == 0)
    {
        // Text 202: the body up to its last line break, the caption after it.
        const QString s = LumorTexts::Load(LumorTexts::s_nAutostartError);
        const int nBreak = s.lastIndexOf(QLatin1Char('\n'));
        if (nBreak >= 0)
            m_config.fnMessageBox(s.left(nBreak), s.mid(nBreak + 1));
        else
            m_config.fnMessageBox(s, LumorTexts::Load(LumorTexts::s_nTitle));
    }

    m_pLink = std::make_unique<CSockLumor>(static_cast<ILumorNotify*>(this), ++m_nLinkId,
                                           m_settings.abySysHaid, m_config.dwTarget,
                                           m_config.nTargetPort, m_config.timing);
    m_pLink->Open(); // a link that cannot open simply hears nothing
    m_tmSearch.stop();
    SetTrayState(0, TrayIcons::s_nSearching, LumorTexts::s_nSearching);
    return 1;
}

int CLumorAgent::Reload()
{
    const int nResult = Load();
    if (nResult == 0)
        emit endRequested();
    return nResult;
}

void CLumorAgent::OnLumorRxData(uint64_t nLinkId, const uint8_t* pFrame, int nLength,
                                uint32_t dwSender, int nSenderPort)
{
    // The frame is copied: the receive thread goes on at once and never waits for this thread.
    stLinkEvent ev;
    ev.nLinkId = nLinkId;
    ev.nLength = std::min(nLength, static_cast<int>(ev.abyFrame.size()));
    std::memcpy(ev.abyFrame.data(), pFrame, static_cast<size_t>(ev.nLength));
    ev.dwSender = dwSender;
    ev.nSenderPort = nSenderPort;
    PostLinkEvent(ev);
}

void CLumorAgent::OnLumorRxTimeout(uint64_t nLinkId, int nPending)
{
    stLinkEvent ev;
    ev.nLinkId = nLinkId;
    ev.bTimeout = true;
    ev.nPending = nPending;
    PostLinkEvent(ev);
}

void CLumorAgent::PostLinkEvent(const stLinkEvent& ev)
{
    {
        std::lock_guard<std::mutex> lk(m_mtxEvents);
        m_vEvents.push_back(ev);
    }
    // An eventfd rather than a posted Qt event: the link's threads then make no Qt calls at
    // all, and the queue's lock is all they share with this thread.
    const uint64_t nOne = 1;
    if (::write(m_fdWake, &nOne, sizeof(nOne)) < 0)
        DebugTrace(true, "CLumorAgent: wake-up failed (%d)\n", errno);
}

void CLumorAgent::OnLinkEvents()
{
    uint64_t nCount = 0;
    if (::read(m_fdWake, &nCount, sizeof(nCount)) < 0 && errno != EAGAIN)
        DebugTrace(true, "CLumorAgent: wake-up read failed (%d)\n", errno);
    std::vector<stLinkEvent> vEvents;
    {
        std::lock_guard<std::mutex> lk(m_mtxEvents);
        vEvents.swap(m_vEvents);
    }
    for (const stLinkEvent& ev : vEvents)
    {
        // Events of a link that a reload replaced meanwhile are dropped.
        if (ev.nLinkId != m_nLinkId || !m_pLink)
            continue;
        if (ev.bTimeout)
            DebugTrace(true, "CLumorAgent: no reply to 0x%.2X\n", ev.nPending);
        else if (DebugTrace(true, "CLumorAgent: received [%.3d] from %u.%u.%u.%u >>", ev.nLength,
                            ev.dwSender >> 24, (ev.dwSender >> 16) & 0xFF,
                            (ev.dwSender >> 8) & 0xFF, ev.dwSender & 0xFF))
        {
            for (int i = 0; i < ev.nLength; ++i)
                DebugTrace(false, " %.2X", ev.abyFrame[static_cast<size_t>(i)]);
            DebugTrace(false, "\n");
        }
        if (ev.bTimeout)
            OnRxTimeout(ev.nPending);
        else if (ev.abyFrame[1] == LumorFrame::s_byReplySearch)
            OnSearchReply(ev.abyFrame.data(), ev.dwSender, ev.nSenderPort);
        else
            OnPollReply(ev.abyFrame[2]);
    }
}

void CLumorAgent::OnSearchReply(const uint8_t* pFrame, uint32_t dwSender, int nSenderPort)
{
    const uint8_t* pbyMac = pFrame + LumorFrame::s_nReplyMacOffset;
    if (std::memcmp(pbyMac, m_settings.abyWolHaid, 6) != 0)
        return; // another PC's adapter: not for this agent
    const bool bFound = AdapterInfo::HasAddress(m_config.fnAdapters(), pbyMac);
    if (m_pLink)
        m_pLink->SetLinked(bFound, dwSender, nSenderPort);
    if (bFound)
        SetTrayState(LumorTexts::s_nConnected, TrayIcons::s_nConnected, LumorTexts::s_nConnected);
    else
        SetTrayState(LumorTexts::s_nAdapterMissing, TrayIcons::s_nError,
                     LumorTexts::s_nAdapterMissing);
}

void CLumorAgent::OnPollReply(int nRequest)
{
    if (nRequest == 1)
    {
        if (m_bCountdownMark)
            return;
        m_bCountdownMark = true;
        SetTrayState(LumorTexts::s_nShutdownRequested, TrayIcons::s_nShutdown,
                     LumorTexts::s_nShutdownRequested);
        StartCountdown(m_settings.nOffTime);
        if (m_pLink)
            m_pLink->SendNotice(m_settings.nOffTime);
        return;
    }
    if (!m_bCountdownMark)
        return;
    m_bCountdownMark = false;
    SetTrayState(0, TrayIcons::s_nConnected, LumorTexts::s_nConnected);
    StopCountdown();
    m_pFrame->hide();
}

void CLumorAgent::OnRxTimeout(int nPending)
{
    if (nPending == LumorFrame::s_byCmdPoll)
        SetTrayState(LumorTexts::s_nLost, TrayIcons::s_nError, LumorTexts::s_nLost);
}

void CLumorAgent::OnSearchTimeout()
{
    m_tmSearch.stop();
    if (m_pLink && !m_pLink->ControllerIsZero())
        SetTrayState(LumorTexts::s_nNotFound, TrayIcons::s_nError, LumorTexts::s_nNotFound);
}

void CLumorAgent::StartCountdown(int nSeconds)
{
    DebugTrace(true, "CLumorAgent: countdown of %d s\n", nSeconds);
    m_tmCountdown.stop();
    m_nCounter = nSeconds;
    m_nPowerOffTries = 0;
    m_nPowerOffResult = -1;
    m_tmCountdown.start();
    m_pFrame->ShowCentred();
    OnCountdownTick();
}

void CLumorAgent::StopCountdown()
{
    if (m_tmCountdown.isActive())
        DebugTrace(true, "CLumorAgent: countdown withdrawn by the controller\n");
    m_tmCountdown.stop();
    m_pFrame->SetCountdownLine(QString());
}

void CLumorAgent::OnCountdownTick()
{
    const int nLeft = m_nCounter--;
    if (nLeft >= 1)
    {
        m_pFrame->SetCountdownLine(LumorTexts::FormatSeconds(nLeft));
        return;
    }
    // The timer keeps running: every further second asks again until the system ends us (a
    // refused request is retried; a dry run is never ended). The trace notes the first
    // request and every change of the answer, not each second.
    const int nResult = m_config.fnPowerOff();
    ++m_nPowerOffTries;
    if (nResult != m_nPowerOffResult)
        DebugTrace(true, "SYSTEM OFF %d = %d (%s)\n", m_nCounter, nResult,
                   nResult == 1 ? "accepted" : "refused, asking again every second");
    m_nPowerOffResult = nResult;
    m_pFrame->SetCountdownLine(QString::asprintf("SYSTEM OFF %d = %d", m_nCounter, nResult));
    m_pFrame->SetStatusLine(LumorTexts::PowerOffState(nResult, m_nPowerOffTries,
                                                      m_config.bDryRun));
}

void CLumorAgent::CancelByUser()
{
    DebugTrace(true, "CLumorAgent: countdown cancelled by the user\n");
    m_tmCountdown.stop();
    m_pFrame->SetCountdownLine(QString());
    m_pFrame->hide();
    // The mark stays: further requests are ignored until the controller withdraws this one.
    SetTrayState(LumorTexts::s_nCancelled, TrayIcons::s_nConnected, LumorTexts::s_nConnected);
}

void CLumorAgent::OpenConfigProgram()
{
    m_config.fnOpenProgram(m_settings.sRunHwnd, m_settings.sRunProg);
}

void CLumorAgent::OnBalloonClicked()
{
    if (m_nTrayState == TrayIcons::s_nError)
        OpenConfigProgram();
}

void CLumorAgent::SetTrayState(int nBalloon, int nIcon, int nTip)
{
    DebugTrace(true, "CLumorAgent: state %s (icon %d, tooltip %d, balloon %d)\n",
               StateName(nIcon), nIcon, nTip, nBalloon);
    m_tmSearch.stop();
    m_nTrayState = nIcon;
    if (nIcon == 0)
    {
        m_pTray->Hide();
        return;
    }
    if (nIcon == TrayIcons::s_nSearching)
        m_tmSearch.start();
    m_pTray->SetIcon(nIcon);
    m_pTray->Show();
    if (nTip != 0)
    {
        const QString s = TextBeforeLastBreak(nTip);
        if (!s.isEmpty())
            m_pTray->SetTooltip(s);
    }
    if (nBalloon != 0)
    {
        const QString s = TextBeforeLastBreak(nBalloon);
        if (!s.isEmpty())
            m_pTray->ShowBalloon(s);
    }
}
