// The settings pages and controls: building the thirteen pages with their texts (part of the
// start to the window), one refresh of each page from the record (every page is
// refreshed whenever the controller becomes ready or goes), the spin box's text and a firmware
// upload's worth of progress positions. Runs on the offscreen platform.
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>

#include "protocol/KordexFunc.h"
#include "protocol/KordexLink.h"
#include "utility/controls/NumSpinCtrl.h"
#include "utility/controls/ProgTextCtrl.h"
#include "utility/pages/PageFactory.h"
#include "utility/pages/TabPage.h"
#include "utility/base/LangText.h"

namespace
{
// A ready link that accepts every frame and keeps none.
class CNullLink : public IKordexLink
{
public:
    CNullLink()
    {
        std::memset(&m_info, 0, sizeof m_info);
        m_info.stIdent.byAddress = 0x13;
    }
    int TxD(int, int, const uint8_t*, uint32_t) override { return 1; }
    stKORDEXINFO& Info() override { return m_info; }
    std::recursive_mutex& InfoLock() override { return m_mtx; }
    void MatchAnswer(int) override {}
    int RetryCount() override { return 0; }
    void SetTimeoutResult(int, bool) override {}

private:
    stKORDEXINFO m_info;
    std::recursive_mutex m_mtx;
};

void BM_CreateThirteenPages(benchmark::State& state)
{
    LangText::SetLanguageFile(QStringLiteral(KORDEX_SOURCE_DIR "/language/utility/English.ini"));
    CKordexFunc func;
    for (auto _ : state)
    {
        QWidget host;
        for (CTabPage* pPage : CreateTabPages(&func, &host))
            pPage->ApplyTexts();
        // What the event loop does next (layouts, polish) belongs to the creation; without it
        // every widget's destruction searches the queue of events never delivered.
        QCoreApplication::sendPostedEvents();
    }
    LangText::SetLanguageFile({});
}
BENCHMARK(BM_CreateThirteenPages)->Unit(benchmark::kMillisecond);

// One page made (argument: its tab), as the window makes it when its tab is first shown.
void BM_CreatePage(benchmark::State& state)
{
    LangText::SetLanguageFile(QStringLiteral(KORDEX_SOURCE_DIR "/language/utility/English.ini"));
    CKordexFunc func;
    for (auto _ : state)
    {
        QWidget host;
        CTabPage* pPage = CreateTabPage(int(state.range(0)), &func, &host);
        pPage->ApplyTexts();
        state.SetLabel(pPage->metaObject()->className());
        QCoreApplication::sendPostedEvents();
    }
    LangText::SetLanguageFile({});
}
BENCHMARK(BM_CreatePage)->DenseRange(0, g_nTabPages - 1)->Unit(benchmark::kMillisecond);

// The texts of one page applied again (a change of language).
void BM_ApplyTexts(benchmark::State& state)
{
    LangText::SetLanguageFile(QStringLiteral(KORDEX_SOURCE_DIR "/language/utility/English.ini"));
    CKordexFunc func;
    QWidget host;
    CTabPage* pPage = CreateTabPage(int(state.range(0)), &func, &host);
    state.SetLabel(pPage->metaObject()->className());
    for (auto _ : state)
        pPage->ApplyTexts();
    LangText::SetLanguageFile({});
}
BENCHMARK(BM_ApplyTexts)->DenseRange(0, g_nTabPages - 1)->Unit(benchmark::kMillisecond);

// One refresh of each page (argument: its tab), the record changed every time so that every
// control really changes.
void BM_PageRefresh(benchmark::State& state)
{
    CKordexFunc func;
    CNullLink link;
    func.AttachNetwork(&link);
    QWidget host;
    const std::vector<CTabPage*> vPages = CreateTabPages(&func, &host);
    CTabPage* pPage = vPages[size_t(state.range(0))];
    pPage->resize(1100, 700);
    state.SetLabel(pPage->metaObject()->className());
    uint8_t byValue = 0;
    for (auto _ : state)
    {
        std::memset(&link.Info().stConfig, byValue++, sizeof link.Info().stConfig);
        pPage->Refresh();
    }
}
BENCHMARK(BM_PageRefresh)->DenseRange(0, 12)->Unit(benchmark::kMicrosecond);

void BM_NumSpinValueText(benchmark::State& state)
{
    NumSpin::stPARAMS params;
    params.nPrecision = 2;
    double dValue = 0.0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(NumSpin::ValueText(dValue, params));
        dValue += 0.01;
    }
}
BENCHMARK(BM_NumSpinValueText);

// One firmware upload sets the position once per acknowledged block; only width changes repaint.
void BM_ProgressUpload(benchmark::State& state)
{
    const int nBlocks = static_cast<int>(state.range(0));
    CProgTextCtrl bar;
    bar.resize(400, 22);
    bar.SetTemplate(QStringLiteral("%d"));
    bar.show();
    int nRedraws = 0;
    for (auto _ : state)
    {
        bar.SetRange(0, nBlocks);
        const int nBefore = bar.RedrawCount();
        for (int i = 0; i <= nBlocks; ++i)
            bar.SetPos(i);
        nRedraws = bar.RedrawCount() - nBefore;
    }
    state.counters["repaints"] = nRedraws;
}
BENCHMARK(BM_ProgressUpload)->Arg(2048)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int nQtArgc = 1;
    QApplication app(nQtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
