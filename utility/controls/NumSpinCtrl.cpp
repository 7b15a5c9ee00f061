/*
 * Runs a decimal spin box whose value is its text: reading parses the edit, and setting or
 * stepping writes newly formatted text. The NumSpin functions do the formatting, parsing and
 * stepping without a widget, from one set of parameters. The control also holds a step count and a
 * position; the count must be worked out first, because it scales and limits the position.
 */
#include "utility/controls/NumSpinCtrl.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QAccessible>
#include <QLineEdit>

namespace
{
// A negative precision means the format takes the value alone; otherwise the format must hold a
// "*" for the precision. Text past 511 characters is cut.
QString Printf(const char* pszFormat, int nPrecision, double dValue)
{
    char szText[512];
    const int n = nPrecision < 0
                      ? std::snprintf(szText, sizeof szText, pszFormat, dValue)
                      : std::snprintf(szText, sizeof szText, pszFormat, nPrecision, dValue);
    return n < 0 ? QString() : QString::fromLatin1(szText);
}

// Trailing zeros, then one trailing separator, off a fixed-notation text.
QString TrimFixed(QString strText, QChar chSeparator)
{
    // Without a separator the zeros belong to the number: 100 must not become 1, while 2.500
    // becomes 2.5 and 3.00 becomes 3.
    if (!strText.contains(chSeparator))
        return strText;
    while (strText.endsWith(u'0'))
        strText.chop(1);
    if (strText.endsWith(chSeparator))
        strText.chop(1);
    return strText;
}
} // namespace

namespace NumSpin
{
QChar DecimalSeparator()
{
    // Taken from the C locale, which snprintf and strtod also follow, so trimming looks for the
    // character actually written.
    const char* pszPoint = std::localeconv()->decimal_point;
    return QChar::fromLatin1(pszPoint != nullptr && *pszPoint != '\0' ? *pszPoint : '.');
}

int StepCount(const stPARAMS& params)
{
    if (params.dStep == 0.0)
        return 0;
    const double dSteps = std::fabs((params.dMax - params.dMin) / params.dStep);
    // Compared before the cast, since a double too large for an int has no defined conversion. A
    // range of 0 to 1 by 0.3 gives 3.
    return dSteps >= s_nMaxSteps ? s_nMaxSteps : static_cast<int>(dSteps);
}

QString ValueText(double dValue, const stPARAMS& params)
{
    if (!params.strFormat.isEmpty())
        return Printf(params.strFormat.toLatin1().constData(), -1, dValue);
    if (params.nPrecision < 0)
        return Printf("%g", -1, dValue);
    // The "%g" text picks the notation: 123456 stays fixed, 1234567 takes an exponent.
    const bool bExponent = Printf("%g", -1, dValue).contains(u'e');
    const QString strText = Printf(bExponent ? "%.*e" : "%.*f", params.nPrecision, dValue);
    if (!params.bTrimZeros)
        return strText;
    const QChar chSeparator = DecimalSeparator();
    if (!bExponent)
        return TrimFixed(strText, chSeparator);
    // Only the mantissa is trimmed: 1.500e+06 becomes 1.5e+06, its exponent intact.
    const qsizetype nE = strText.indexOf(u'e');
    return TrimFixed(strText.left(nE), chSeparator) + strText.mid(nE);
}

double ParseValue(const QString& strText)
{
    const QByteArray byText = strText.toLatin1();
    return std::strtod(byText.constData(), nullptr);
}

std::optional<int> PositionOf(double dValue, const stPARAMS& params, int nStepCount)
{
    if (params.dMin == params.dMax)
        return std::nullopt;
    if (dValue < params.dMin)
        return 0;
    if (dValue > params.dMax)
        return nStepCount;
    // Adding 0.5 rounds to the nearest step: 3.3 in 0 to 10 with 20 steps gives 7.1, cut to 7.
    return static_cast<int>((dValue - params.dMin) / (params.dMax - params.dMin) * nStepCount +
                            0.5);
}

double Step(double dValue, int nDelta, const stPARAMS& params, bool bWrap)
{
    const double v = dValue + nDelta * params.dStep;
    // A value that passes a limit only by a floating-point error stays as it is.
    auto tolerance = [v](double dLimit)
    { return std::max(1e-9, 1e-9 * std::fabs(std::max(v, dLimit))); };
    // Wrapping lands on the opposite limit and drops the excess: 9 plus 3 in 0 to 10 gives 0.
    if (nDelta < 0 && v < params.dMin - tolerance(params.dMin))
        return bWrap ? params.dMax : params.dMin;
    if (nDelta > 0 && v > params.dMax + tolerance(params.dMax))
        return bWrap ? params.dMin : params.dMax;
    return v;
}
} // namespace NumSpin

CNumSpinCtrl::CNumSpinCtrl(QWidget* pParent) : QAbstractSpinBox(pParent)
{
    connect(lineEdit(), &QLineEdit::textChanged, this,
            [this]
            {
                // The value is the text: assistive tools hear of every change of it.
                if (QAccessible::isActive())
                {
                    QAccessibleValueChangeEvent event(this, GetValue());
                    QAccessible::updateAccessibility(&event);
                }
                emit TextChanged();
            });
    ApplyParams();
}

void CNumSpinCtrl::SetRangeAndStep(double dMin, double dMax, double dStep)
{
    m_params.dMin = dMin;
    m_params.dMax = dMax;
    m_params.dStep = dStep;
    ApplyParams();
}

void CNumSpinCtrl::ApplyParams()
{
    // A zero step leaves the previous step count and position in place.
    if (m_params.dStep == 0.0)
        return;
    m_nStepCount = NumSpin::StepCount(m_params);
    UpdatePosition(GetValue());
}

double CNumSpinCtrl::GetValue() const
{
    return NumSpin::ParseValue(lineEdit()->text());
}

void CNumSpinCtrl::SetValue(double dValue)
{
    // The text may hold fewer digits than dValue, so GetValue can return a rounded value; the
    // position uses the unrounded one.
    lineEdit()->setText(NumSpin::ValueText(dValue, m_params));
    UpdatePosition(dValue);
}

void CNumSpinCtrl::UpdatePosition(double dValue)
{
    if (const auto nPosition = NumSpin::PositionOf(dValue, m_params, m_nStepCount))
        m_nPosition = std::clamp(*nPosition, 0, m_nStepCount);
}

void CNumSpinCtrl::stepBy(int nSteps)
{
    if (isReadOnly() || nSteps == 0)
        return;
    // Starts from the text as it stands, so a number just typed is stepped from without being
    // committed first.
    SetValue(NumSpin::Step(GetValue(), nSteps, m_params, wrapping()));
}

QAbstractSpinBox::StepEnabled CNumSpinCtrl::stepEnabled() const
{
    // Both arrows always work: a click at a limit keeps (or wraps) the value.
    if (isReadOnly())
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}
