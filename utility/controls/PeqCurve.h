#pragma once

#include <array>

// The arithmetic of the parametric equaliser's response curve, apart from any window: the
// plotting frequencies, one band's peaking response, the points of a band and what a drag
// makes of a pointer position. The window is 384 columns (2 % of frequency each from 10 Hz)
// by 200 rows (4 pixels per dB, 0 dB on row 100).
namespace PeqCurve
{
constexpr int s_nColumns = 384;
constexpr int s_nRows = 200;
constexpr int s_nZeroRow = 100;
constexpr double s_dSampleRate = 44100.0;
constexpr int s_nMinQ = 1;
constexpr int s_nMaxQ = 15;
constexpr int s_nMaxGain = 25;
constexpr int s_nMinGain = -25;

using Levels = std::array<float, s_nColumns>;

struct stPOINT
{
    int x = 0;
    int y = 0;
    bool operator==(const stPOINT&) const = default;
};

// One band's handles: its centre and the two Q points.
struct stBANDPOINTS
{
    stPOINT centre;
    stPOINT left;
    stPOINT right;
};

// f(k) = 10 x 1.02^k Hz, k = 0..383, kept to 10 significant digits.
const std::array<double, s_nColumns>& Frequencies();
// The column whose frequency is nearest to dHz (the lower one on a tie); below the first
// frequency column 0, above the last one the last column.
int ColumnOf(double dHz);
// A band's level in dB at every column: the peaking biquad at 44.1 kHz. Q below 1 counts as 1
// and the centre frequency is held inside the plotted range, so the result is always finite.
void BandLevels(double dHz, int nQ, int nGain, Levels& levels);
// The band's handles: centre at (column of the frequency, 100 - 4 x gain), the Q points
// 35 - 2 x Q columns to either side at 100 - 2 x gain (Q held to 1..15).
stBANDPOINTS BandPoints(double dHz, int nQ, int nGain);
// The row a summed level is drawn at, held inside the window.
int RowOf(float fLevel);
// Whether a pointer position hits a handle drawn at pt.
bool Hits(const stPOINT& pt, int px, int py);

// What dragging the centre to a pointer position gives: the column's frequency (fraction
// dropped) and the row's gain (toward zero); a pointer outside the window counts as its edge.
struct stCENTREDRAG
{
    int nHz;
    int nGain;
};
stCENTREDRAG DragCentre(int px, int py);
// The same for a drag that moved the pointer by (dx, dy) since it went down on the centre
// handle at pt of a band at nHz and nGain: the handle moves with the pointer, and a coordinate
// that leaves the handle's column or row keeps the band's own value (a 500 Hz band stays at
// 500 Hz until the pointer moves sideways, instead of snapping to its column's 504 Hz).
stCENTREDRAG DragCentreBy(const stPOINT& pt, int nHz, int nGain, int dx, int dy);

// Where a level label of the frame goes: a box nHeight high centred on the level's row of the
// curve window (which sits nTop pixels down in a frame nFrameHeight high), moved inside the
// frame where the end rows would cut it. Returns the box's top.
int LevelLabelTop(int nDb, int nTop, int nHeight, int nFrameHeight);
// What dragging a Q point gives: 15 within 5 columns of the centre, one less for every 2
// columns beyond, at least 1. bRight: the right-hand point.
int DragQ(int nCentreX, int px, bool bRight);
} // namespace PeqCurve
