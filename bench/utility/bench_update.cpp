// A 512 KiB firmware upload over UDP loopback: from the update page of the running utility
// (answers through the form's notices on the interface thread), and from kordexctl's firmware
// command (answers taken on the link's thread) against the same simulator.
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "link/SerialPort.h"
#include "protocol/firmware/Stm32Fw.h"
#include "tests/support/TestZip.h"
#include "tools/fleet/CtlConnection.h"
#include "tools/kordex-sim/KordexSim.h"
#include "tools/kordexctl/CtlCommands.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/maintenance/TabPageUPDATE.h"
#include "utility/shell/FormLink.h"
#include "utility/shell/MainApp.h"
#include "utility/shell/MainForm.h"
#include "utility/shell/MainFrm.h"

namespace
{
using Clock = std::chrono::steady_clock;
// 524288 bytes, used by both benchmarks so that their times compare.
constexpr size_t s_nImage = 512 * 1024;

QApplication& App()
{
    static int s_nArgc = 1;
    static char s_szName[] = "bench_update";
    static char* s_apszArgv[] = {s_szName, nullptr};
    static QApplication* s_pApp = new QApplication(s_nArgc, s_apszArgv);
    return *s_pApp;
}

// Searches the boxes recorded since the last ClearShown, so a key stays found until the record is
// cleared.
bool Shown(const char* pszKey)
{
    for (const CMsgBox::stSHOWN& shown : CMsgBox::Shown())
        if (shown.strKey == QLatin1String(pszKey))
            return true;
    return false;
}

// Each round waits for the controller, chooses the package, times the upload, checks what the
// simulator received and reconnects.
void BM_PageUploadUdp(benchmark::State& state)
{
    App();
    QTemporaryDir tmp;
    // Set before the application object is made, so that it finds its data folder in the temporary
    // one.
    qputenv("ORVENT_DATA_DIR", tmp.filePath("data").toUtf8());
    CSerialPort::SetPortSource({false, {}});
    CMsgBox::SetNonInteractive(true);
    CKordexSim sim;
    sim.StartUdp("127.0.0.1", 0);
    const std::vector<uint8_t> vImage = PatternBytes(s_nImage, 9);
    const QString strPackage = tmp.filePath("fw.zip");
    WriteTestZip(strPackage.toStdString(), {{"ORVENT.KORDEX_v2.5.12.0.bin", vImage, true}});

    const std::string strIp = "/ip=127.0.0.1:" + std::to_string(sim.UdpPort());
    CMainApp app({"kordex", strIp}, tmp.filePath("program"));
    app.InitInstance(true);
    CMainForm& form = *app.Frame()->Form();
    // The page's buttons are found by object name, which is the decimal control id: 10009 chooses
    // the file, 10010 starts the upload.
    auto* pPage = qobject_cast<CTabPageUPDATE*>(form.Page(CMainForm::TAB_UPDATE));
    auto button = [pPage](int nId)
    { return pPage->findChild<QAbstractButton*>(QString::number(nId)); };
    for (auto _ : state)
    {
        // Runs the event loop while waiting, which the connection needs to make progress. It
        // serves both the first connection and the one asked for at the end of each round.
        if (!QTest::qWaitFor([&] { return app.Func().IsReady() && button(10009)->isEnabled(); },
                             20000))
        {
            state.SkipWithError("no controller");
            break;
        }
        form.Tabs()->setCurrentIndex(CMainForm::TAB_UPDATE);
        // The file name has to be set before the click, because the click asks for it.
        CMsgBox::SetNextFileName(strPackage);
        button(10009)->click();
        // Without this, the completed message of the round before would end the wait below at
        // once.
        CMsgBox::ClearShown();
        const auto tpStart = Clock::now();
        button(10010)->click();
        // The events are processed here because the answers arrive as notices on this thread. The
        // wait ends on any of the three outcomes or after two minutes.
        while (!Shown("IDS_FWMSG_UPLOAD_COMPLETED") && !Shown("IDS_FWMSG_UPLOAD_STOPPED") &&
               !Shown("IDS_FWMSG_UPLOAD_FAILED") && Clock::now() - tpStart < std::chrono::minutes(2))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - tpStart).count());
        // The message alone is not enough: the simulator must hold the same bytes as the image. A
        // timeout also ends here.
        if (!Shown("IDS_FWMSG_UPLOAD_COMPLETED") || sim.FirmwareImage() != vImage)
        {
            state.SkipWithError("the upload did not complete");
            break;
        }
        // The completed upload closed the link: connect again for the next round.
        if (!QTest::qWaitFor([&] { return !form.Link().IsClosing(); }, 10000))
        {
            state.SkipWithError("the link did not close");
            break;
        }
        form.OnConnectButton();
    }
    // The setting is global to the process, so it is put back after the loop, including when a
    // round broke off.
    CMsgBox::SetNonInteractive(false);
}

void BM_CtlUploadUdp(benchmark::State& state)
{
    CKordexSim sim;
    const int nPort = sim.StartUdp("127.0.0.1", 0);
    CSTM32Fw fw;
    // Loaded once, outside the loop, with the same size and pattern arguments as the page's image.
    fw.LoadBytes(PatternBytes(s_nImage, 9));
    std::ostringstream sink;
    stCTLCONTEXT ctx;
    ctx.pOut = &sink;
    ctx.pErr = &sink;
    ctx.bQuiet = true;
    ctx.strHost = "127.0.0.1:" + std::to_string(nPort);
    for (auto _ : state)
    {
        // Each round opens its own connection before the clock starts, so only the upload is
        // timed.
        CCtlConnection conn(ctx);
        std::string strError;
        if (conn.Open(&strError) < 0)
        {
            state.SkipWithError(strError.c_str());
            break;
        }
        const auto tpStart = Clock::now();
        if (CtlCommands::Upload(conn, fw, ctx, &strError) != 0)
            state.SkipWithError(strError.c_str());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - tpStart).count());
    }
}
} // namespace

// Manual time makes the reported figure the upload alone, without the connecting and checking
// around it.
BENCHMARK(BM_CtlUploadUdp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PageUploadUdp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
