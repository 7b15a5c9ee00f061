#pragma once

#include <optional>

#include <QAbstractSpinBox>
#include <QString>

// The arithmetic of the numeric spin box, apart from any window so it can be checked alone.
namespace NumSpin
{
constexpr int s_nMaxSteps = 32767;

struct stPARAMS
{
    double dMin = 0.0;
    double dMax = 100.0;
    double dStep = 1.0;
    int nPrecision = -1;    // digits after the separator; -1 = general format
    QString strFormat;      // printf-style format for one double; replaces the rules below
    bool bTrimZeros = true; // drop trailing zeros (and then the separator) of fixed text
};

// Number of arrow positions: |(max - min) / step|, truncated, at most 32767.
int StepCount(const stPARAMS& params);
// The text the edit shows for a value.
QString ValueText(double dValue, const stPARAMS& params);
// The edit's text read as a number: its leading number, 0 when it does not start with one.
double ParseValue(const QString& strText);
// Arrow position for a value; nothing when minimum and maximum are equal.
std::optional<int> PositionOf(double dValue, const stPARAMS& params, int nStepCount);
// The value after an arrow click with delta nDelta (positive = up), with the limits applied:
// a value past a limit by more than a rounding error goes to that limit, or with bWrap to the
// other one.
double Step(double dValue, int nDelta, const stPARAMS& params, bool bWrap);
// The separator the formatted texts use.
QChar DecimalSeparator();
} // namespace NumSpin

// A spin box that steps a real number held as the text of its edit: the value is whatever the
// edit shows, and the arrow position only mirrors it. Wrapping (setWrapping) makes a step past
// one limit go to the other.
class CNumSpinCtrl : public QAbstractSpinBox
{
    Q_OBJECT
    // The page binder reads and sets the value through this property.
    Q_PROPERTY(double value READ GetValue WRITE SetValue)
    // Assistive tools read the range from these (Qt's spin box interface asks for them).
    Q_PROPERTY(double minimum READ Minimum)
    Q_PROPERTY(double maximum READ Maximum)

public:
    explicit CNumSpinCtrl(QWidget* pParent = nullptr);

    // Assigns the range and step and applies them: the step count is computed and the arrow
    // position follows the value now shown. Nothing is applied while the step is 0.
    void SetRangeAndStep(double dMin, double dMax, double dStep);
    void SetPrecision(int nPrecision) { m_params.nPrecision = nPrecision; }
    void SetTrimZeros(bool bTrim) { m_params.bTrimZeros = bTrim; }
    void SetFormat(const QString& strFormat) { m_params.strFormat = strFormat; }
    const NumSpin::stPARAMS& Params() const { return m_params; }
    double Minimum() const { return m_params.dMin; }
    double Maximum() const { return m_params.dMax; }

    double GetValue() const;
    // Shows the formatted value and moves the arrow position to it.
    void SetValue(double dValue);
    int Position() const { return m_nPosition; }
    int StepCount() const { return m_nStepCount; }
    // The edit inside, which the pages give the buddy edit's id.
    QLineEdit* Edit() const { return lineEdit(); }

    void stepBy(int nSteps) override;

signals:
    // The edit's text changed, by an arrow click, SetValue or typing.
    void TextChanged();

protected:
    StepEnabled stepEnabled() const override;

private:
    void ApplyParams();
    void UpdatePosition(double dValue);

    NumSpin::stPARAMS m_params;
    int m_nStepCount = 100;
    int m_nPosition = 0;
};
