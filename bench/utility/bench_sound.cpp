// What one mouse move of a curve drag costs: the dragged band's 384 levels recomputed and the
// whole window (grid, summed curve, fifteen handles) drawn, as the paint after the move does.
// A drag stays fluid while this is well under 2 ms.
#include <cstdlib>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "utility/controls/PeqCurve.h"
#include "utility/controls/WndPEQ.h"

namespace
{
void BM_CurveDragStep(benchmark::State& state)
{
    CWndPEQ curve;
    const int anHz[CWndPEQ::s_nBands] = {30, 100, 360, 1500, 6000};
    for (int b = 0; b < CWndPEQ::s_nBands; ++b)
        curve.SetBand(b, anHz[b], 10, b % 2 == 0 ? 6 : -6);
    QImage img(PeqCurve::s_nColumns, PeqCurve::s_nRows, QImage::Format_RGB32);
    int nStep = 0;
    for (auto _ : state)
    {
        // The pointer sweeps across the window and up and down.
        const int x = nStep % PeqCurve::s_nColumns;
        const int y = (nStep * 7) % PeqCurve::s_nRows;
        ++nStep;
        const PeqCurve::stCENTREDRAG drag = PeqCurve::DragCentre(x, y);
        curve.SetBand(2, drag.nHz, 10, drag.nGain);
        QPainter painter(&img);
        curve.Render(painter);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_CurveDragStep)->Unit(benchmark::kMicrosecond);

// The band's levels alone.
void BM_BandLevels(benchmark::State& state)
{
    PeqCurve::Levels levels;
    int nGain = -25;
    for (auto _ : state)
    {
        PeqCurve::BandLevels(1000, 10, nGain, levels);
        nGain = nGain == 25 ? -25 : nGain + 1;
        benchmark::DoNotOptimize(levels.data());
    }
}
BENCHMARK(BM_BandLevels)->Unit(benchmark::kMicrosecond);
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
