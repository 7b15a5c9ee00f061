#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>

#include "common/CmdLine.h"
#include "common/InstanceClient.h"
#include "link/AddressCheck.h"
#include "utility/controls/MsgBox.h"
#include "utility/shell/MainApp.h"
#include "utility/shell/MainForm.h"
#include "utility/shell/InstanceServer.h"
#include "utility/shell/MainFrm.h"
#include "utility/shell/ScriptExport.h"

namespace
{
// Measurement hook for the benchmarks: with KORDEX_BENCH=shown the program reports when its
// window has been painted, with KORDEX_BENCH=ready when the controller of "/ip=" is ready,
// each with its resident memory, and ends.
void ReportAndQuit(const char* pszWhat)
{
    long nRssKb = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& byLine : status.readAll().split('\n'))
            if (byLine.startsWith("VmRSS:"))
                nRssKb = byLine.mid(6).trimmed().split(' ').front().toLong();
    std::printf("kordex: %s rss_kb=%ld\n", pszWhat, nRssKb);
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

class CShownProbe : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint && !m_bReported)
        {
            m_bReported = true;
            QMetaObject::invokeMethod(
                this, [] { ReportAndQuit("shown"); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(pWatched, pEvent);
    }

private:
    bool m_bReported = false;
};

const char s_szUsage[] =
    "Usage: kordex [options]\n"
    "The KORDEX configuration utility: connects to one controller over a serial port or UDP,\n"
    "edits its configuration, backs it up, restores it and updates its firmware.\n"
    "\n"
    "Options:\n"
    "  /ip=HOST[:PORT], --ip=HOST[:PORT]\n"
    "                        connect at start (HOST: four decimal parts or a name; PORT\n"
    "                        default 65535)\n"
    "  /export=FILE, --export=FILE\n"
    "                        with /ip=: export the configuration file and the page\n"
    "                        pictures without any dialog, then exit (0, or 1 and the reason)\n"
    "  /report=FILE.pdf, --report=FILE.pdf\n"
    "                        with /ip=: write the room report (PDF) without any dialog,\n"
    "                        then exit (0, or 1 and the reason)\n"
    "  --open FILE           edit a configuration file with no controller\n"
    "  /traffic, --traffic   open the traffic window at start\n"
    "  /debug, --debug       trace every frame to standard error\n"
    "  /help, --help         this text\n"
    "  /version, --version   the version of the utility and of Qt\n"
    "\n"
    "Environment:\n"
    "  ORVENT_DATA_DIR       the data folder shared with the agent and kordexctl (default\n"
    "                        $XDG_DATA_HOME/ORVENT, else ~/.local/share/ORVENT)\n"
    "  KORDEX_FONT_FILE      a font file to load when the interface face is missing\n"
    "  KORDEX_SERIAL_EXTRA   further serial devices to search, separated by ':'\n"
    "  QT_QPA_PLATFORM       the display platform (offscreen without a display)\n"
    "\n"
    "Exit status: 0 done, 1 the work failed, 2 a bad command line.\n";

// The utility's own arguments: how many values follow each, -1 for one that is not.
int OwnArgumentTakes(const std::string& strArg)
{
    std::string strLower = strArg;
    for (char& c : strLower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "/ip=" and "/export=" may stand anywhere inside an argument.
    for (const char* pszValue : {"/ip=", "--ip=", "/export=", "--export=", "/report=", "--report="})
        if (strLower.find(pszValue) != std::string::npos)
            return 0;
    if (strArg == "--open")
        return 1;
    if (strArg.rfind("--open=", 0) == 0 || strArg == "--traffic" || strArg == "/traffic" ||
        strLower == "/debug" || strLower == "--debug")
        return 0;
    return -1;
}

int Usage(const std::string& strProblem)
{
    std::fprintf(stderr, "kordex: %s (see kordex --help)\n", strProblem.c_str());
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> vArgs(argv, argv + argc);
    // Answered before any window or display is needed.
    if (CmdLine::WantsHelp(vArgs))
    {
        std::fputs(s_szUsage, stdout);
        return 0;
    }
    if (CmdLine::WantsVersion(vArgs))
    {
        std::printf("kordex %s (Qt %s)\n", KORDEX_VERSION_TEXT, qVersion());
        return 0;
    }
    if (const std::string strUnknown = CmdLine::FirstUnknown(vArgs, OwnArgumentTakes);
        !strUnknown.empty())
        return Usage("unknown option " + strUnknown);
    if (CmdLine::HasSwitch(vArgs, {"--open"}) && vArgs.back() == "--open")
        return Usage("--open needs a file");
    const auto reportFile = CmdLine::FindValue(vArgs, {"--report=", "/report="});
    const auto exportFile =
        reportFile ? reportFile : CmdLine::FindValue(vArgs, {"--export=", "/export="});
    const auto ip = CmdLine::FindIpSwitch(vArgs);
    if (ip && !ip->empty())
        if (const std::string strProblem = AddressCheck::Problem(*ip); !strProblem.empty())
            return Usage("/ip=: " + strProblem);
    if (exportFile)
    {
        if (!ip || ip->empty() || exportFile->empty())
            return Usage(reportFile ? "the unattended report takes /ip=HOST[:PORT] /report=FILE.pdf"
                                    : "the unattended export takes /ip=HOST[:PORT] /export=FILE");
        // The unattended export needs no screen: without a display it draws offscreen.
        if (qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    QApplication app(argc, argv);
    // One utility per user: a second start brings the running one to the front and ends. The
    // unattended export works beside a running utility.
    CInstanceServer instance(QString::fromLatin1(CMainApp::s_pszTitle));
    if (!exportFile)
    {
        if (InstanceClient::AskToShow(CMainApp::s_pszTitle))
            return 0;
        instance.Listen();
    }
    CMainApp theApp(vArgs);
    if (exportFile)
        CMsgBox::SetNonInteractive(true);
    if (theApp.InitInstance(!exportFile) == 0)
        return 1;
    if (!exportFile)
    {
        QObject::connect(&instance, &CInstanceServer::showRequested, &app,
                         [&theApp]
                         {
                             CMainFrm* pFrame = theApp.Frame();
                             pFrame->showNormal();
                             pFrame->raise();
                             pFrame->activateWindow();
                         });
        // "--open FILE" or "--open=FILE": the pages edit a configuration file offline.
        std::optional<std::string> openFile = CmdLine::FindValue(vArgs, {"--open="});
        for (size_t i = 1; !openFile && i + 1 < vArgs.size(); ++i)
            if (vArgs[i] == "--open")
                openFile = vArgs[i + 1];
        if (openFile && !theApp.Frame()->OpenFile(QString::fromStdString(*openFile)))
            return 1;
        for (const std::string& strArg : vArgs)
            if (strArg == "--traffic" || strArg == "/traffic")
                theApp.Frame()->ShowTraffic();
        const QByteArray byBench = qgetenv("KORDEX_BENCH");
        CShownProbe probe;
        if (byBench == "shown")
            theApp.Frame()->Form()->installEventFilter(&probe);
        else if (byBench == "ready")
            QObject::connect(theApp.Frame()->Form(), &CMainForm::ControllerReady, &app,
                             [] { ReportAndQuit("ready"); });
        return app.exec();
    }

    CScriptExport job(*theApp.Frame()->Form(), QString::fromStdString(*ip),
                      QString::fromStdString(*exportFile), CScriptExport::s_nReadyLimitMs,
                      reportFile ? CScriptExport::EJob::Report : CScriptExport::EJob::Export);
    QObject::connect(&job, &CScriptExport::Finished, &app,
                     [](int nResult) { QCoreApplication::exit(nResult); });
    job.Start();
    return app.exec();
}
