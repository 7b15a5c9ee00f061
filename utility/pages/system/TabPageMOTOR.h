#pragma once

#include <array>
#include <cstdint>

#include "utility/pages/TabPage.h"

class QTimer;
enum class EMotorAction : uint8_t;

// The screen motors page: which projector lowers or raises each motor, after how long and for
// how long, and the travel measurement (raise, lower while counting seconds, stop at the
// bottom, take the count as both travel times).
class CTabPageMOTOR : public CTabPage
{
    Q_OBJECT

public:
    explicit CTabPageMOTOR(CKordexFunc* pFunc, QWidget* pParent = nullptr);

    void Initialise() override;
    void Refresh() override;

    // The travel counter of a motor (0 or 1): running, and the whole seconds counted.
    bool IsMeasuring(int nMotor) const;
    int Count(int nMotor) const { return m_anCount[size_t(nMotor)]; }
    // One tick of a motor's one-second counter (the timer's seam for tests).
    void Tick(int nMotor);

protected:
    void OnControl(int nId, EControlEvent eEvent) override;

private:
    // Writes the interlock byte from the check box and the projector list of interlock i.
    void WriteInterlock(int nInterlock);
    void FillInterlocks();
    void Move(int nMotor, EMotorAction eAction);
    void StartMeasuring(int nMotor);
    void StopMeasuring(int nMotor, bool bTake);
    void StopCounter(int nMotor);

    std::array<QTimer*, 2> m_apCounter{};
    std::array<int, 2> m_anCount{};
    // Per motor: between check and done. A refresh without a controller stops the counter but
    // leaves the buttons measuring.
    std::array<bool, 2> m_abMeasuring{};
};
