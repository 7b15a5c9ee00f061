// The custom controls' arithmetic, without any window.
#include <cmath>

#include <gtest/gtest.h>

#include "utility/controls/BitmapII.h"
#include "utility/controls/NumSpinCtrl.h"
#include "utility/controls/ProgTextCtrl.h"

namespace
{
// Only these five fields are set; the others keep stPARAMS's defaults. A precision of -1 asks for
// the general form with six significant digits, as the 1.23457e+06 case of ValueText shows.
NumSpin::stPARAMS Params(double dMin, double dMax, double dStep, int nPrecision = -1,
                         bool bTrim = true)
{
    NumSpin::stPARAMS params;
    params.dMin = dMin;
    params.dMax = dMax;
    params.dStep = dStep;
    params.nPrecision = nPrecision;
    params.bTrimZeros = bTrim;
    return params;
}

// The count is the span divided by the step, capped at 32767: -60..12 by 0.5 gives 72 / 0.5 = 144.
// Reversed limits count like ordered ones, an empty range has 0 steps, and 0.5..2.0 by 0.1 must
// give 15 although 0.1 is inexact in binary.
TEST(NumSpinArith, StepCount)
{
    struct stCASE
    {
        double dMin, dMax, dStep;
        int nSteps;
    };
    for (const stCASE& c :
         {stCASE{0, 10, 0.1, 100}, stCASE{0, 100, 1, 100}, stCASE{0.5, 2.0, 0.1, 15},
          stCASE{10, 0, 1, 10}, stCASE{0, 1e6, 1, 32767}, stCASE{0, 32767, 1, 32767},
          stCASE{5, 5, 1, 0}, stCASE{-60, 12, 0.5, 144}})
        EXPECT_EQ(NumSpin::StepCount(Params(c.dMin, c.dMax, c.dStep)), c.nSteps)
            << c.dMin << ".." << c.dMax << " by " << c.dStep;
}

TEST(NumSpinArith, ValueText)
{
    struct stCASE
    {
        double dValue;
        int nPrecision;
        bool bTrim;
        const char* pszFormat;
        const char* pszText;
    };
    // Trimming removes zeros after the decimal separator, then the separator itself: "100.00"
    // becomes "100", with the zeros of the whole part kept. A format string overrides both
    // precision and trimming, so 1.5 prints as "1.500 V".
    const stCASE aCases[] = {
        {1.5, 2, true, "", "1.5"},
        {2.0, 2, true, "", "2"},
        {100.0, 2, true, "", "100"},
        {120.0, 0, true, "", "120"}, // no separator: never trimmed
        {3.0, 1, false, "", "3.0"},
        {-0.25, 3, true, "", "-0.25"},
        {0.5, -1, true, "", "0.5"},
        {1234567.0, -1, true, "", "1.23457e+06"},
        {1e-7, 2, true, "", "1e-07"}, // exponent form: only the part before "e" is trimmed
        {1.5e20, 3, true, "", "1.5e+20"},
        {1.5e20, 3, false, "", "1.500e+20"},
        {1.5, 2, true, "%.3f V", "1.500 V"},
    };
    for (const stCASE& c : aCases)
    {
        // The range stays 0..100 even for -0.25 or 1.5e20, so these cases also require that the
        // text is not clamped to the limits.
        NumSpin::stPARAMS params = Params(0, 100, 1, c.nPrecision, c.bTrim);
        params.strFormat = QString::fromLatin1(c.pszFormat);
        EXPECT_EQ(NumSpin::ValueText(c.dValue, params).toStdString(), c.pszText) << c.dValue;
    }
}

// Leading blanks are skipped and parsing stops at the first character that cannot continue the
// number. Text without a number gives 0, which a caller cannot tell from a typed 0.
TEST(NumSpinArith, ParseValueTakesTheLeadingNumber)
{
    struct stCASE
    {
        const char* pszText;
        double dValue;
    };
    for (const stCASE& c : {stCASE{"9.95", 9.95}, stCASE{"12abc", 12}, stCASE{" 3.5", 3.5},
                            stCASE{"-2", -2}, stCASE{"abc", 0}, stCASE{"", 0}, stCASE{"1e3", 1000}})
        EXPECT_DOUBLE_EQ(NumSpin::ParseValue(QString::fromLatin1(c.pszText)), c.dValue)
            << c.pszText;
}

TEST(NumSpinArith, PositionOfAValue)
{
    const NumSpin::stPARAMS params = Params(0, 10, 0.1);
    struct stCASE
    {
        double dValue;
        int nPosition;
    };
    for (const stCASE& c : {stCASE{-1, 0}, stCASE{11, 100}, stCASE{5, 50}, stCASE{9.96, 100},
                            stCASE{9.94, 99}, stCASE{0.04, 0}, stCASE{0.05, 1}, stCASE{10, 100}})
        EXPECT_EQ(NumSpin::PositionOf(c.dValue, params, 100), c.nPosition) << c.dValue;
    // Beyond 32767 steps the position is only an approximation of the exact value.
    EXPECT_EQ(NumSpin::PositionOf(500000, Params(0, 1e6, 1), 32767), 16384);
    // With equal limits there is no span to scale by, so the result is an empty optional and not
    // position 0.
    EXPECT_FALSE(NumSpin::PositionOf(5, Params(5, 5, 1), 0).has_value());
}

TEST(NumSpinArith, ArrowClickLimitsAndWrap)
{
    const NumSpin::stPARAMS params = Params(0, 10, 0.1, 1, false);
    struct stCASE
    {
        const char* pszName;
        double dValue;
        int nDelta;
        bool bWrap;
        double dResult;
    };
    // A step past the limit stops there, or goes to the opposite limit when wrapping: 9.95 + 0.1
    // is held at 10.0. A value already below the range is not pulled into it by a step up, so -4.0
    // becomes -3.9.
    const stCASE aCases[] = {
        {"up at the top stays", 10.0, 1, false, 10.0},
        {"up at the top wraps", 10.0, 1, true, 0.0},
        {"typed 9.95, up", 9.95, 1, false, 10.0},
        {"down at the bottom stays", 0.0, -1, false, 0.0},
        {"down at the bottom wraps", 0.0, -1, true, 10.0},
        {"ordinary step", 2.5, 1, true, 2.6},
        {"three steps down", 5.0, -3, false, 4.7},
        {"below the range, up", -4.0, 1, false, -3.9},
    };
    // Sums of 0.1 are inexact in binary, hence the tolerance instead of an exact comparison.
    for (const stCASE& c : aCases)
        EXPECT_NEAR(NumSpin::Step(c.dValue, c.nDelta, params, c.bWrap), c.dResult, 1e-12)
            << c.pszName;

    // Passing a limit only by a rounding error is not passing it: no wrap.
    const double dUp = NumSpin::Step(9.9, 1, params, true);
    EXPECT_NEAR(dUp, 10.0, 1e-12);
    // A wrongly wrapped value would print "0.0". The zero after the point stays because params
    // turns trimming off.
    EXPECT_EQ(NumSpin::ValueText(dUp, params), "10.0");
    // Three times 0.1 is slightly more than 0.3 in binary, so the raw result falls just below 0;
    // an exact comparison would wrap it to 10.
    EXPECT_NEAR(NumSpin::Step(0.3, -3, params, true), 0.0, 1e-12);
}

TEST(ProgTextArith, BarText)
{
    struct stCASE
    {
        const char* pszTemplate;
        const char* pszCustom;
        int nPosition;
        const char* pszText;
    };
    // "%d" brings its own percent sign, and "%%" yields a single one. At position 0 the percentage
    // text is empty, while a custom text still shows.
    const stCASE aCases[] = {
        {"", "", 50, ""},
        {"%d", "", 50, "50%"},
        {"%d", "", 37, "37%"},
        {"%d", "", 0, ""},
        {"%d", "Writing", 0, "Writing"},
        {"", "Done", 100, "Done"},
        {"Upload %d done", "", 99, "Upload 99% done"},
        {"%d (100%%)", "", 100, "100% (100%)"},
    };
    for (const stCASE& c : aCases)
        EXPECT_EQ(ProgText::BarText(QString::fromLatin1(c.pszTemplate),
                                    QString::fromLatin1(c.pszCustom),
                                    ProgText::Fraction(c.nPosition, 0, 100))
                      .toStdString(),
                  c.pszText)
            << c.pszTemplate << " at " << c.nPosition;
}

TEST(ProgTextArith, FractionWidthAndRedrawRule)
{
    EXPECT_DOUBLE_EQ(ProgText::Fraction(50, 0, 100), 0.5);
    // The lower limit is subtracted from both parts: (15 - 10) / (20 - 10).
    EXPECT_DOUBLE_EQ(ProgText::Fraction(15, 10, 20), 0.5);
    // An empty range gives 0 and no division by zero.
    EXPECT_DOUBLE_EQ(ProgText::Fraction(5, 0, 0), 0.0);
    EXPECT_EQ(ProgText::Percent(ProgText::Fraction(1, 0, 3)), 33);
    EXPECT_EQ(ProgText::BarWidth(200, 0.5), 100);
    // 99.5 pixels are cut to 99, not rounded up.
    EXPECT_EQ(ProgText::BarWidth(199, 0.5), 99);

    struct stCASE
    {
        int nNew, nLast, nPercent;
        bool bRedraw;
    };
    // An unchanged value needs no redraw, except at 0 percent, where one is always due. A last
    // value of -1 differs from any real one and so forces the drawing.
    for (const stCASE& c : {stCASE{10, 10, 5, false}, stCASE{11, 10, 5, true},
                            stCASE{0, 0, 0, true}, stCASE{10, -1, 5, true}})
        EXPECT_EQ(ProgText::NeedsRedraw(c.nNew, c.nLast, c.nPercent), c.bRedraw)
            << c.nNew << " " << c.nLast << " " << c.nPercent;
}

TEST(BitmapArith, TargetRect)
{
    const QSize size(40, 30);
    EXPECT_EQ(BitmapII::TargetRect(QRect(26, 5, 0, 0), size), QRect(26, 5, 40, 30));
    // One zero dimension is enough to take the bitmap's whole size; the width of 100 is dropped
    // too. Only the corner is kept.
    EXPECT_EQ(BitmapII::TargetRect(QRect(26, 5, 100, 0), size), QRect(26, 5, 40, 30));
    // With both dimensions set the rectangle is used as it is, even though its proportions differ
    // from the bitmap's.
    EXPECT_EQ(BitmapII::TargetRect(QRect(10, 10, 100, 50), size), QRect(10, 10, 100, 50));
}
} // namespace
