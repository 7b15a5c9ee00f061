/*
 * Maps between a band's frequency, Q and gain and the pixels of the plot, in both directions. The
 * frequency table is the shared axis: ColumnOf searches it, BandLevels evaluates the filter at
 * each of its entries and DragCentre reads it back. BandPoints places the handles, Hits tests
 * them, and the drag functions turn pointer positions into band values again. Apart from the
 * table, built on first use, nothing is kept between calls.
 */
#include "utility/controls/PeqCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace PeqCurve
{
namespace
{
// printf's %.10g and back: the table holds the same digits as its printed form.
double TenDigits(double dValue)
{
    char szText[32];
    std::snprintf(szText, sizeof szText, "%.10g", dValue);
    return std::strtod(szText, nullptr);
}

// A level's argument of the logarithm: rounding can leave it at or below 0 far from the
// centre of a steep band; the smallest positive float keeps the result finite.
double PositiveOrTiny(double dValue)
{
    return std::isfinite(dValue) && dValue > 0.0 ? dValue : 1e-30;
}
} // namespace

const std::array<double, s_nColumns>& Frequencies()
{
    static const std::array<double, s_nColumns> s_aTable = []
    {
        std::array<double, s_nColumns> a{};
        for (int k = 0; k < s_nColumns; ++k)
            a[size_t(k)] = TenDigits(10.0 * std::pow(1.02, k));
        return a;
    }();
    return s_aTable;
}

int ColumnOf(double dHz)
{
    const auto& aTable = Frequencies();
    // Written as a negation so that NaN, which fails each comparison, also ends in column 0.
    if (!(dHz >= aTable.front()))
        return 0;
    if (dHz >= aTable.back())
        return s_nColumns - 1;
    // The two returns above leave a frequency strictly inside the table, so the found index is at
    // least 1 and the one below it exists.
    const auto it = std::lower_bound(aTable.begin(), aTable.end(), dHz);
    const int nUpper = int(it - aTable.begin());
    if (aTable[size_t(nUpper)] == dHz)
        return nUpper;
    const int nLower = nUpper - 1;
    // 500 Hz lies between about 494.6 (column 197) and 504.5 (column 198); the upper one is nearer
    // and wins.
    return dHz - aTable[size_t(nLower)] <= aTable[size_t(nUpper)] - dHz ? nLower : nUpper;
}

void BandLevels(double dHz, int nQ, int nGain, Levels& levels)
{
    static const double s_dPi = std::acos(-1.0);
    const auto& aTable = Frequencies();
    // The last column is about 19.7 kHz, below half the sample rate, so the sine below stays
    // positive and so does dAlpha.
    const double dF0 = std::clamp(std::isfinite(dHz) ? dHz : aTable.front(), aTable.front(),
                                  aTable.back());
    const double dQ = std::max(nQ, s_nMinQ);
    const double dW0 = 2.0 * s_dPi * dF0 / s_dSampleRate;
    const double dAlpha = std::sin(dW0) / (2.0 * dQ);
    // Divided by 40 because the level at the centre is dA squared: a gain of 12 gives dA of about
    // 1.995 and a peak of 12 dB.
    const double dA = std::pow(10.0, nGain / 40.0);

    // Dividing by a0 makes the leading denominator coefficient 1, which is why 1.0f stands in its
    // place below.
    const auto a0 = float(1.0 + dAlpha / dA);
    const float b0 = float(1.0 + dAlpha * dA) / a0;
    const float b1 = float(-2.0 * std::cos(dW0)) / a0;
    const float a1 = b1;
    const float b2 = float(1.0 - dAlpha * dA) / a0;
    const float a2 = float(1.0 - dAlpha / dA) / a0;
    const auto fSumB = float(b0 + b1 + b2);
    const auto fSumA = float(1.0f + a1 + a2);

    for (int k = 0; k < s_nColumns; ++k)
    {
        const double dSin = std::sin(s_dPi * aTable[size_t(k)] / s_dSampleRate);
        // dPhi is the squared sine of half the angular frequency. With it the squared magnitudes
        // of numerator and denominator need no complex numbers, and being powers they take 10
        // times the logarithm. A gain of 0 makes both equal, so the curve is flat at 0 dB.
        const double dPhi = dSin * dSin;
        const double dNum = double(fSumB) * fSumB + 16.0 * b0 * b2 * dPhi * dPhi -
                            4.0 * dPhi * (b1 * double(b0 + b2) + 4.0 * b0 * b2);
        const double dDen = double(fSumA) * fSumA + 16.0 * a2 * dPhi * dPhi -
                            4.0 * dPhi * (a1 * double(1.0f + a2) + 4.0 * a2);
        levels[size_t(k)] =
            float(10.0 * std::log10(PositiveOrTiny(dNum)) - 10.0 * std::log10(PositiveOrTiny(dDen)));
    }
}

stBANDPOINTS BandPoints(double dHz, int nQ, int nGain)
{
    const int x = ColumnOf(dHz);
    // Q 15 puts the side points 5 columns from the centre and Q 1 puts them 33 away. DragQ undoes
    // this mapping, so the two must change together.
    const int d = 35 - 2 * std::clamp(nQ, s_nMinQ, s_nMaxQ);
    return {{x, s_nZeroRow - 4 * nGain},
            {x - d, s_nZeroRow - 2 * nGain},
            {x + d, s_nZeroRow - 2 * nGain}};
}

int RowOf(float fLevel)
{
    if (!std::isfinite(fLevel))
        return s_nZeroRow;
    // Clamped as a double before the cast, as a huge level would not fit an int. A level of 3.3
    // gives 13 rows, so row 87.
    const double dRow = s_nZeroRow - std::trunc(4.0 * double(fLevel));
    return int(std::clamp(dRow, 0.0, double(s_nRows - 1)));
}

bool Hits(const stPOINT& pt, int px, int py)
{
    // The hit area is 9 by 9 pixels: a handle at 100 takes pointer positions 97 to 105.
    return pt.x - 3 <= px && px < pt.x + 6 && pt.y - 3 <= py && py < pt.y + 6;
}

stCENTREDRAG DragCentre(int px, int py)
{
    const int nColumn = std::clamp(px, 0, s_nColumns - 1);
    const int nRow = std::clamp(py, 0, s_nRows - 1);
    // Integer division truncates toward zero, as the gain's fraction is dropped.
    return {int(Frequencies()[size_t(nColumn)]), (s_nZeroRow - nRow) / 4};
}

stCENTREDRAG DragCentreBy(const stPOINT& pt, int nHz, int nGain, int dx, int dy)
{
    const int nColumn = std::clamp(pt.x + dx, 0, s_nColumns - 1);
    const int nRow = std::clamp(pt.y + dy, 0, s_nRows - 1);
    const stCENTREDRAG moved = DragCentre(nColumn, nRow);
    // Each axis is decided alone. Moving a 500 Hz band one column right from 198 gives 514 Hz and
    // leaves its gain as it was.
    return {nColumn == pt.x ? nHz : moved.nHz, nRow == pt.y ? nGain : moved.nGain};
}

int LevelLabelTop(int nDb, int nTop, int nHeight, int nFrameHeight)
{
    const int nRow = std::clamp(s_nZeroRow - 4 * nDb, 0, s_nRows - 1);
    // The inner maximum keeps the upper bound from falling below 0, which std::clamp requires; a
    // box taller than its frame starts at 0.
    return std::clamp(nTop + nRow - nHeight / 2, 0, std::max(nFrameHeight - nHeight, 0));
}

int DragQ(int nCentreX, int px, bool bRight)
{
    const int nPx = std::clamp(px, 0, s_nColumns - 1);
    // A pointer on the wrong side of the centre counts as distance 0 and gives Q 15. With the
    // centre at 100, the right point at 125 is 20 columns beyond the margin and gives Q 5.
    const int nDist = bRight ? std::max(nPx - (nCentreX + 5), 0) : std::max((nCentreX - 5) - nPx, 0);
    return std::clamp(s_nMaxQ - nDist / 2, s_nMinQ, s_nMaxQ);
}
} // namespace PeqCurve
