/*
 * Starts the tray agent and runs its event loop. Help, version and option errors are answered
 * before a Qt application exists, so they need no display. After that the local server claims the
 * single instance, the options become a configuration, and the agent is built on the tray and the
 * main frame. Reload requests arriving at the server run in the agent, and the result goes back to
 * the client that asked.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QLocale>
#include <QLocalSocket>

#include "agent/AdapterInfo.h"
#include "agent/LumorAgent.h"
#include "agent/LumorAutostart.h"
#include "agent/LumorOptions.h"
#include "agent/LumorServer.h"
#include "agent/LumorSettings.h"
#include "agent/LumorTexts.h"
#include "agent/MainFrm.h"
#include "agent/PowerOff.h"
#include "agent/TrayCtrl.h"
#include "agent/TrayIcons.h"
#include "common/DebugTrace.h"

int main(int argc, char** argv)
{
    // Copied before QApplication is made, since that removes the options it knows from argv.
    const std::vector<std::string> vArgs(argv, argv + argc);
    const stLumorOptions options = LumorOptions::Parse(vArgs);
    if (options.bHelp)
    {
        std::fputs(LumorOptions::HelpText(), stdout);
        return 0;
    }
    if (options.bVersion)
    {
        std::printf("lumor %s (Qt %s)\n", KORDEX_VERSION_TEXT, qVersion());
        return 0;
    }
    if (!options.sError.empty())
    {
        std::fprintf(stderr, "lumor: %s\n", options.sError.c_str());
        return 2;
    }
    Trace::SetArguments(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(LumorTexts::Load(LumorTexts::s_nTitle));
    // Without this, closing the last window would end the agent although it lives in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    LumorTexts::SetEnglish(QLocale::system().language() == QLocale::English);

    // One agent per user session: a second copy ends without a word.
    CLumorServer server;
    if (!server.Listen())
        return 0;

    stLumorAgentConfig config;
    config.dwTarget = options.dwTarget;
    config.nTargetPort = options.nTargetPort;
    config.sSettingsPath = LumorSettings::SettingsPath();
    config.sAutostartFolder = LumorAutostart::Folder();
    config.sExePath = QApplication::applicationFilePath().toStdString();
    // The flag and the power-off function below depend on the same option and must stay in step.
    config.bDryRun = !options.sDryRunFile.empty();
    config.fnAdapters = AdapterInfo::SystemProvider();
    config.fnPowerOff = options.sDryRunFile.empty()
                            ? PowerOff::Logind()
                            : PowerOff::DryRun(QString::fromStdString(options.sDryRunFile));
    // The address is in host order, highest byte first: 0x7F000001 prints as 127.0.0.1.
    DebugTrace(true, "lumor: settings %s, destination %u.%u.%u.%u:%d%s\n",
               config.sSettingsPath.c_str(), options.dwTarget >> 24,
               (options.dwTarget >> 16) & 0xFF, (options.dwTarget >> 8) & 0xFF,
               options.dwTarget & 0xFF, options.nTargetPort,
               options.sDryRunFile.empty() ? "" : ", dry-run power-off");
    // The adapter report once at start (and again only when the adapters change).
    if (Trace::IsEnabled())
        config.fnAdapters();

    // The agent holds pointers to frame and tray, so it is declared after them and destroyed
    // first.
    CMainFrm frame;
    CTrayCtrl tray;
    tray.Add(TrayIcons::s_nStart, QString());
    CLumorAgent agent(config, &tray, &frame);
    // Queued, because quit() has no effect before exec(); a request made during Load waits for the
    // event loop.
    QObject::connect(&agent, &CLumorAgent::endRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // With the agent as context the connection ends with it, so the captured reference is not used
    // afterwards.
    QObject::connect(&server, &CLumorServer::reloadRequested, &agent,
                     [&agent](QLocalSocket* pClient)
                     {
                         const int nResult = agent.Reload();
                         CLumorServer::Reply(pClient, nResult);
                     });

    // A 0 from Load ends the program with exit code 0 before the event loop starts.
    if (agent.Load() == 0)
        return 0;
    return app.exec();
}
