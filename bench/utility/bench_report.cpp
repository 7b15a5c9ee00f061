// "kordex /ip=HOST /report=FILE.pdf" against a full controller: the simulator with every named
// setting away from the factory's (texts at their full length), so the report lists every
// setting as changed. Measured from process start to its end (connect, read-all, lamp queries,
// seventeen pictures, the PDF), with the file's size.

#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "protocol/FactoryDefaults.h"
#include "protocol/catalog/FieldCatalog.h"
#include "tools/kordex-sim/KordexSim.h"

namespace
{
// Made on the first call and never deleted. The argument count and array are static because Qt
// keeps references to them for as long as the application object lives.
QCoreApplication& App()
{
    static int s_nArgc = 1;
    static char s_szName[] = "bench_report";
    static char* s_apszArgv[] = {s_szName, nullptr};
    static QCoreApplication* s_pApp = new QCoreApplication(s_nArgc, s_apszArgv);
    return *s_pApp;
}

// Every field at another value than the factory's.
void FillFull(CKordexSim& sim)
{
    // Starts from the factory's settings, so that each value stored below can be chosen against
    // the default it must differ from.
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    FactoryDefaults::ToConfig(pConfig.get());
    for (const stFIELD& field : FieldCatalog::All())
    {
        if (field.IsNumeric())
        {
            const int32_t nNow = FieldCatalog::Load(*pConfig, field);
            // A numeric field goes to its maximum, or to its minimum when the factory already has
            // the maximum. With a range of 0 to 10, a default of 3 becomes 10 and a default of 10
            // becomes 0.
            FieldCatalog::Store(*pConfig, field, nNow == field.nMax ? field.nMin : field.nMax);
        }
        else if (field.eKind == EFieldKind::Text)
            FieldCatalog::StoreText(*pConfig, field, std::string(field.wBytes, 'W'));
        else if (field.eKind == EFieldKind::Bytes)
            FieldCatalog::StoreBytes(*pConfig, field,
                                     std::vector<uint8_t>(field.wBytes, uint8_t(0x5A)));
    }
    // The record is sent as raw bytes, block by block: a block with wOffset 64 and wCount 16
    // writes bytes 64 to 79 of the record at its wAddress.
    const auto* pBytes = reinterpret_cast<const uint8_t*>(pConfig.get());
    for (const stREGBLOCK& block : g_aRegBlocks)
        sim.WriteRegisters(
            block.wAddress,
            std::vector<uint8_t>(pBytes + block.wOffset, pBytes + block.wOffset + block.wCount));
}

void BM_RoomReportFullController(benchmark::State& state)
{
    App();
    CKordexSim sim;
    const int nPort = sim.StartUdp("127.0.0.1", 0);
    // Filled once before the loop, so that the three program runs read the same changed settings.
    FillFull(sim);
    sim.SetLampHours(1, 4321);
    QTemporaryDir tmp;
    // A changed copy of the environment, handed to the child process only. The folders it names
    // lie in the temporary folder, which is removed with tmp at the end.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVENT_DATA_DIR"), tmp.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.path());
    env.insert(QStringLiteral("LUMOR_AUTOSTART_DIR"), tmp.path());
    env.insert(QStringLiteral("LUMOR_TARGET"), QStringLiteral("127.0.0.1:%1").arg(nPort));
    const QString strFile = tmp.filePath(QStringLiteral("room.pdf"));
    double dSeconds = 0.0;
    for (auto _ : state)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        const auto tpStart = std::chrono::steady_clock::now();
        process.start(
            QStringLiteral(KORDEX_PROGRAM),
            {QStringLiteral("/ip=127.0.0.1:%1").arg(nPort), QStringLiteral("/report=") + strFile});
        // Waits up to two minutes. A program that did not start, is still running or ended with a
        // nonzero code stops the benchmark.
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
        {
            state.SkipWithError("the program wrote no report");
            break;
        }
        dSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - tpStart).count();
        state.SetIterationTime(dSeconds);
    }
    // The time and the file size come from the last run, since each run writes to the same path.
    // The benchmark's own time covers the three.
    state.counters["seconds"] = dSeconds;
    state.counters["pdf_kib"] = double(QFileInfo(strFile).size()) / 1024.0;
    sim.Stop();
}
BENCHMARK(BM_RoomReportFullController)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
