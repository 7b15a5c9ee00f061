#include "utility/controls/SliderSpin.h"

#include <algorithm>
#include <cmath>

#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include "utility/controls/NumSpinCtrl.h"

namespace SliderSpin
{
std::optional<int> ValueOfText(const QString& strText, int nLow, int nHigh)
{
    const double dValue = NumSpin::ParseValue(strText.trimmed());
    if (!std::isfinite(dValue))
        return std::nullopt;
    return int(std::clamp(std::trunc(dValue), double(nLow), double(std::max(nLow, nHigh))));
}
} // namespace SliderSpin

CSliderSpin::CSliderSpin(QWidget* pParent)
    : QWidget(pParent), m_pSlider(new QSlider(Qt::Vertical, this)), m_pSpin(new CNumSpinCtrl(this))
{
    m_pSlider->setTickPosition(QSlider::TicksBothSides);
    // One level, one control for the keyboard and assistive tools: the number (it steps with
    // the arrow keys, takes a typed value and tells its range); the slider follows the mouse.
    m_pSlider->setFocusPolicy(Qt::NoFocus);
    m_pSpin->SetPrecision(1);
    m_pSpin->SetTrimZeros(false);
    m_pSpin->setMinimumWidth(64);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(4);
    pLayout->addWidget(m_pSlider, 1, Qt::AlignHCenter);
    pLayout->addWidget(m_pSpin, 0, Qt::AlignHCenter);
    connect(m_pSlider, &QSlider::valueChanged, this, &CSliderSpin::OnSlider);
    connect(m_pSpin, &CNumSpinCtrl::TextChanged, this, &CSliderSpin::OnText);
    connect(m_pSpin->Edit(), &QLineEdit::editingFinished, this, &CSliderSpin::OnEditDone);
    SetRange(0, 100, 10);
}

void CSliderSpin::SetRange(int nLow, int nHigh, int nTick)
{
    ++m_nSetting;
    m_nLow = nLow;
    m_nHigh = std::max(nLow, nHigh);
    m_pSlider->setRange(m_nLow, m_nHigh);
    m_pSlider->setTickInterval(nTick);
    m_pSpin->SetRangeAndStep(m_nLow, m_nHigh, 1.0);
    --m_nSetting;
    SetValue(m_nValue);
}

void CSliderSpin::SetValue(int nValue)
{
    ++m_nSetting;
    Show(std::clamp(nValue, m_nLow, m_nHigh), true);
    --m_nSetting;
}

void CSliderSpin::Show(int nValue, bool bText)
{
    m_nValue = nValue;
    m_pSlider->setValue(nValue);
    if (bText)
        m_pSpin->SetValue(nValue);
}

void CSliderSpin::OnSlider(int nValue)
{
    if (m_nSetting > 0 || nValue == m_nValue)
        return;
    ++m_nSetting;
    Show(nValue, true);
    --m_nSetting;
    emit ValueEdited(nValue);
}

void CSliderSpin::OnText()
{
    if (m_nSetting > 0)
        return;
    // Text that is not a number (yet) changes nothing; a number past a limit counts as it.
    const std::optional<int> nValue =
        SliderSpin::ValueOfText(m_pSpin->Edit()->text(), m_nLow, m_nHigh);
    if (!nValue || *nValue == m_nValue)
        return;
    ++m_nSetting;
    Show(*nValue, false);
    --m_nSetting;
    emit ValueEdited(*nValue);
}

void CSliderSpin::OnEditDone()
{
    // Typing ends with the edit showing the value in use.
    SetValue(m_nValue);
}
