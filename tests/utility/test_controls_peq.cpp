// The response curve's arithmetic without a window: plotting frequencies, a band's levels,
// its handles and what a drag makes of a pointer position.
#include <algorithm>
#include <cmath>
#include <complex>

#include <gtest/gtest.h>

#include "utility/controls/PeqCurve.h"

using namespace PeqCurve;

namespace
{
TEST(PeqCurve, FrequencyTableRunsInTwoPercentSteps)
{
    const auto& aTable = Frequencies();
    EXPECT_DOUBLE_EQ(aTable[0], 10.0);
    EXPECT_DOUBLE_EQ(aTable[3], 10.61208);
    EXPECT_NEAR(aTable[383], 19672.78224, 1e-5);
    EXPECT_NEAR(aTable[232], 989.1, 0.05);
    EXPECT_NEAR(aTable[233], 1008.9, 0.05);
}

TEST(PeqCurve, GainZeroIsFlatForAnyQ)
{
    for (int nQ : {0, 1, 10, 15, 255})
    {
        Levels levels;
        BandLevels(1000, nQ, 0, levels);
        for (float f : levels)
            ASSERT_EQ(f, 0.0f) << "Q " << nQ;
    }
}

TEST(PeqCurve, BoostPeaksAtItsCentre)
{
    Levels levels;
    BandLevels(1000, 10, 12, levels);
    const int nCentre = ColumnOf(1000);
    // The level is the biquad's magnitude: compared with the transfer function evaluated on the
    // unit circle.
    const double dPi = std::acos(-1.0);
    const double dW0 = 2 * dPi * 1000 / 44100;
    const double dAlpha = std::sin(dW0) / 20;
    const double dA = std::pow(10.0, 12 / 40.0);
    const double a0 = 1 + dAlpha / dA;
    const double b[3] = {(1 + dAlpha * dA) / a0, -2 * std::cos(dW0) / a0, (1 - dAlpha * dA) / a0};
    const double a[3] = {1, -2 * std::cos(dW0) / a0, (1 - dAlpha / dA) / a0};
    for (int k : {0, 100, 200, nCentre, 300, 383})
    {
        const std::complex<double> z = std::polar(1.0, -2 * dPi * Frequencies()[size_t(k)] / 44100);
        const std::complex<double> h =
            (b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z);
        EXPECT_NEAR(levels[size_t(k)], 20 * std::log10(std::abs(h)), 0.01) << k;
    }
    EXPECT_GT(levels[size_t(nCentre)], 11.0f);
    EXPECT_LT(levels[0], 0.1f);
    EXPECT_LT(levels[383], 0.1f);
    const stBANDPOINTS pts = BandPoints(1000, 10, 12);
    EXPECT_EQ(pts.centre, (stPOINT{233, 52}));
    EXPECT_EQ(pts.left, (stPOINT{218, 76}));
    EXPECT_EQ(pts.right, (stPOINT{248, 76}));
}

// Values the stored bytes may hold but the curve cannot take as they are: the result stays
// finite and the drawn rows stay inside the window.
TEST(PeqCurve, OutOfRangeBandsStayFinite)
{
    struct stCASE
    {
        const char* pszName;
        double dHz;
        int nQ;
        int nGain;
    };
    const stCASE aCases[] = {
        {"Q 0", 1000, 0, 12},
        {"30 kHz, above half the sample rate", 30000, 10, 12},
        {"0 Hz", 0, 10, -25},
        {"65535 Hz, Q 255, gain -128", 65535, 255, -128},
        {"not a number", std::nan(""), 10, 25},
    };
    for (const stCASE& c : aCases)
    {
        Levels levels;
        BandLevels(c.dHz, c.nQ, c.nGain, levels);
        for (float f : levels)
        {
            ASSERT_TRUE(std::isfinite(f)) << c.pszName;
            const int nRow = RowOf(f);
            ASSERT_GE(nRow, 0) << c.pszName;
            ASSERT_LT(nRow, s_nRows) << c.pszName;
        }
    }
}

TEST(PeqCurve, CentreColumnOfAFrequency)
{
    const std::pair<double, int> aCases[] = {
        {5, 0}, {10, 0}, {1000, 233}, {19672.78224, 383}, {20000, 383}, {30000, 383},
    };
    for (const auto& [dHz, nColumn] : aCases)
        EXPECT_EQ(ColumnOf(dHz), nColumn) << dHz;
}

TEST(PeqCurve, DragsAreHeldToTheWindow)
{
    struct stCASE
    {
        int px, py;
        int nHz, nGain;
    };
    const stCASE aCases[] = {
        {233, 0, 1008, 25},   // top edge
        {233, 199, 1008, -24}, // bottom row
        {233, -40, 1008, 25},  // above the window
        {233, 500, 1008, -24}, // below it
        {-20, 100, 10, 0},     // left of it
        {900, 100, 19672, 0},  // right of it
        {0, 98, 10, 0},        // half a dB drops to 0
        {0, 102, 10, 0},
    };
    for (const stCASE& c : aCases)
    {
        const stCENTREDRAG drag = DragCentre(c.px, c.py);
        EXPECT_EQ(drag.nHz, c.nHz) << c.px << "," << c.py;
        EXPECT_EQ(drag.nGain, c.nGain) << c.px << "," << c.py;
    }
    // Q: 15 on or within 5 columns of the centre, 1 from 28 columns beyond that.
    EXPECT_EQ(DragQ(200, 200, true), 15);
    EXPECT_EQ(DragQ(200, 205, true), 15);
    EXPECT_EQ(DragQ(200, 207, true), 14);
    EXPECT_EQ(DragQ(200, 233, true), 1);
    EXPECT_EQ(DragQ(200, 167, false), 1);
    EXPECT_EQ(DragQ(200, 172, false), 4);
    EXPECT_EQ(DragQ(200, 195, false), 15);
    // Far outside the window counts as its last column, here within 5 of the centre.
    EXPECT_EQ(DragQ(380, 5000, true), 15);
}

// A drag moves the handle by the pointer's movement: a pointer that has not left the handle's
// column or row keeps the band's own frequency or gain (a 500 Hz band does not snap to 504 Hz).
TEST(PeqCurve, CentreDragStartsFromTheBand)
{
    const stBANDPOINTS pts = BandPoints(500, 5, 3);
    ASSERT_EQ(int(Frequencies()[size_t(pts.centre.x)]), 504) << "the column's own frequency";
    struct stCASE
    {
        int dx, dy;
        int nHz, nGain;
    };
    const stCASE aCases[] = {
        {0, 0, 500, 3},
        {0, 1, 500, 2},                                                   // down only
        {1, 0, int(Frequencies()[size_t(pts.centre.x + 1)]), 3},          // right only
        {-1, -4, int(Frequencies()[size_t(pts.centre.x - 1)]), 4},        // both
        {-1000, 1000, 10, -24},                                           // held to the window
    };
    for (const stCASE& c : aCases)
    {
        const stCENTREDRAG drag = DragCentreBy(pts.centre, 500, 3, c.dx, c.dy);
        EXPECT_EQ(drag.nHz, c.nHz) << c.dx << "," << c.dy;
        EXPECT_EQ(drag.nGain, c.nGain) << c.dx << "," << c.dy;
    }
}

// The level labels stay inside the frame: -25 dB sits on the window's last row, which a box
// centred on it would push past the frame's bottom.
TEST(PeqCurve, LevelLabelsFitTheFrame)
{
    constexpr int nTop = 5, nHeight = 12, nFrame = 210;
    for (int nDb = -25; nDb <= 25; nDb += 5)
    {
        const int y = LevelLabelTop(nDb, nTop, nHeight, nFrame);
        EXPECT_GE(y, 0) << nDb;
        EXPECT_LE(y + nHeight, nFrame) << nDb;
        // Still beside its line: the line's row lies inside the box.
        const int nLine = nTop + std::min(s_nZeroRow - 4 * nDb, s_nRows - 1);
        EXPECT_GE(nLine, y) << nDb;
        EXPECT_LT(nLine, y + nHeight) << nDb;
    }
    EXPECT_EQ(LevelLabelTop(0, nTop, nHeight, nFrame), nTop + s_nZeroRow - nHeight / 2);
}

TEST(PeqCurve, HandleHitArea)
{
    const stPOINT pt{100, 50};
    EXPECT_TRUE(Hits(pt, 97, 47));
    EXPECT_TRUE(Hits(pt, 105, 55));
    EXPECT_FALSE(Hits(pt, 106, 50));
    EXPECT_FALSE(Hits(pt, 96, 50));
}
} // namespace
