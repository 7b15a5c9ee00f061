#include "protocol/KordexDevice.h"

#include <algorithm>
#include <chrono>

// Screen motors: travel over time, settled before each status report.

void CKordexDevice::Motor(uint8_t bySelect, uint8_t byAction)
{
    SettleMotors();
    // Selector bits 0-1 address motor #1 and bits 2-3 motor #2; each motor's action sits in the
    // same two bits: 0 stop, 1 up, 2 down (3 = not addressed).
    for (int nMotor = 0; nMotor < 2; ++nMotor)
    {
        const int nShift = 2 * nMotor;
        if (!(bySelect >> nShift & 0x01))
            continue;
        const int nAction = byAction >> nShift & 0x03;
        if (nAction == 3)
            continue;
        stMOTOR& motor = m_aMotors[size_t(nMotor)];
        const auto tpNow = m_pTime->Now();
        if (motor.nAction != 0 && motor.dTravelSeconds > 0.0)
        {
            // Where a running motor got to before this command.
            const double dDone =
                std::chrono::duration<double>(tpNow - motor.tpStart).count() / motor.dTravelSeconds;
            motor.dPosition =
                std::clamp(motor.dPosition + (motor.nAction == 2 ? dDone : -dDone), 0.0, 1.0);
        }
        motor.nAction = nAction;
        motor.tpStart = tpNow;
        const int nTime =
            Value(FieldName("motor%d.%s.time", nMotor + 1, nAction == 2 ? "down" : "up"));
        motor.dTravelSeconds = nAction == 0 ? 0.0 : nTime * m_dMotorTimeScale;
        SetStatus(StatusTable::Motor(nMotor), static_cast<uint32_t>(nAction));
    }
}

void CKordexDevice::SettleMotors() const
{
    const auto tpNow = m_pTime->Now();
    for (int nMotor = 0; nMotor < 2; ++nMotor)
    {
        stMOTOR& motor = m_aMotors[size_t(nMotor)];
        if (motor.nAction == 0 || motor.dTravelSeconds <= 0.0)
            continue;
        if (std::chrono::duration<double>(tpNow - motor.tpStart).count() < motor.dTravelSeconds)
            continue;
        motor.dPosition = motor.nAction == 2 ? 1.0 : 0.0;
        motor.nAction = 0;
        SetStatus(StatusTable::Motor(nMotor), 0);
    }
}

void CKordexDevice::SetMotorTimeScale(double dScale)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_dMotorTimeScale = dScale > 0.0 ? dScale : 1.0;
}

CKordexDevice::stMOTORSTATE CKordexDevice::MotorState(int nMotor) const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    SettleMotors();
    if (nMotor < 0 || nMotor > 1)
        return {};
    return {m_aMotors[size_t(nMotor)].nAction, m_aMotors[size_t(nMotor)].dPosition};
}
