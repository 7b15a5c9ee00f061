#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>

#include "common/CmdLine.h"
#include "utility/controls/MsgBox.h"
#include "utility/shell/MainApp.h"
#include "utility/shell/MainFrm.h"
#include "utility/shell/ScriptExport.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> vArgs(argv, argv + argc);
    const auto exportFile = CmdLine::FindValue(vArgs, {"--export=", "/export="});
    const auto ip = CmdLine::FindIpSwitch(vArgs);
    if (exportFile)
    {
        if (!ip || ip->empty() || exportFile->empty())
        {
            std::fprintf(stderr, "usage: kordex /ip=HOST[:PORT] /export=FILE\n");
            return 1;
        }
        // The unattended export needs no screen: without a display it draws offscreen.
        if (qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    QApplication app(argc, argv);
    CMainApp theApp(vArgs);
    if (exportFile)
        CMsgBox::SetNonInteractive(true);
    if (theApp.InitInstance(!exportFile) == 0)
        return 1;
    if (!exportFile)
        return app.exec();

    CScriptExport job(*theApp.Frame()->Form(), QString::fromStdString(*ip),
                      QString::fromStdString(*exportFile));
    QObject::connect(&job, &CScriptExport::Finished, &app,
                     [](int nResult) { QCoreApplication::exit(nResult); });
    job.Start();
    return app.exec();
}
