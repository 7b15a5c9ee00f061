#pragma once

#include <optional>

#include <QString>
#include <QWidget>

class CNumSpinCtrl;
class QSlider;

namespace SliderSpin
{
// A typed or stepped text read as a whole value of the range: its leading number with the
// fraction dropped, held inside nLow..nHigh; nothing for a text that is not a finite number.
std::optional<int> ValueOfText(const QString& strText, int nLow, int nHigh);
} // namespace SliderSpin

// A vertical slider over a numeric spin box that show one whole value: the top of the slider is
// the largest value, the spin shows it with one decimal place. Moving either changes the other
// and reports the value once; setting it from the program reports nothing. The spin box is the
// keyboard's and the screen reader's control of the pair; the slider is for the mouse.
class CSliderSpin : public QWidget
{
    Q_OBJECT

public:
    explicit CSliderSpin(QWidget* pParent = nullptr);

    // Range and tick spacing; the value is held inside the new range.
    void SetRange(int nLow, int nHigh, int nTick);
    int Low() const { return m_nLow; }
    int High() const { return m_nHigh; }
    // Shows a value (held inside the range) without reporting it.
    void SetValue(int nValue);
    int Value() const { return m_nValue; }

    QSlider* Slider() const { return m_pSlider; }
    CNumSpinCtrl* Spin() const { return m_pSpin; }

signals:
    // The user moved the slider, stepped the spin or typed a number (already held in range).
    void ValueEdited(int nValue);

private:
    void OnSlider(int nValue);
    void OnText();
    void OnEditDone();
    void Show(int nValue, bool bText);

    QSlider* m_pSlider;
    CNumSpinCtrl* m_pSpin;
    int m_nLow = 0;
    int m_nHigh = 100;
    int m_nValue = 0;
    int m_nSetting = 0; // > 0 while the program sets the controls
};
