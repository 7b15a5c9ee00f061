#include "protocol/KordexDevice.h"

#include <chrono>
#include <cstring>

#include "protocol/ClockTime.h"

using namespace std::chrono;

// The controller's clock: set from seven bytes, running on the device clock.

std::vector<uint8_t> CKordexDevice::ClockBytes() const
{
    if (!m_bClockSet)
        return {g_abyClockUnset[0], g_abyClockUnset[1], g_abyClockUnset[2], 0, 0, 0, 0};
    const sys_seconds tp = m_tpClockBase + duration_cast<seconds>(m_pTime->Now() - m_tpClockSetAt);
    const sys_days tpDay = floor<days>(tp);
    const year_month_day ymd{tpDay};
    const hh_mm_ss<seconds> hms{tp - tpDay};
    stKORDEXCLOCK clock;
    clock.nYear = int(ymd.year());
    clock.nMonth = int(unsigned(ymd.month()));
    clock.nDay = int(unsigned(ymd.day()));
    clock.nDayOfWeek = int(weekday{tpDay}.c_encoding());
    clock.nHour = int(hms.hours().count());
    clock.nMinute = int(hms.minutes().count());
    clock.nSecond = int(hms.seconds().count());
    const ClockTime::ClockBytes aby = ClockTime::ToBytes(clock);
    return {aby.begin(), aby.end()};
}

bool CKordexDevice::SetClockBytes(const uint8_t* pBytes)
{
    static const uint8_t s_abyZero[7] = {};
    if (std::memcmp(pBytes, s_abyZero, 7) == 0)
    {
        m_bClockSet = false; // RTC reset
        return true;
    }
    if (std::memcmp(pBytes, g_abyRtcEnableCode, 3) == 0 &&
        std::memcmp(pBytes + 3, s_abyZero, 4) == 0)
    {
        // RTC enable: a clock that never ran starts at 2000-01-01 00:00:00.
        if (!m_bClockSet)
        {
            m_bClockSet = true;
            m_tpClockBase = sys_days{year{2000} / January / 1};
            m_tpClockSetAt = m_pTime->Now();
        }
        return true;
    }
    const stKORDEXCLOCK clock = ClockTime::FromBytes(pBytes);
    if (!ClockTime::IsCalendarTime(clock))
        return false;
    m_bClockSet = true;
    m_tpClockBase =
        sys_days{year{clock.nYear} / month{unsigned(clock.nMonth)} / day{unsigned(clock.nDay)}} +
        hours{clock.nHour} + minutes{clock.nMinute} + seconds{clock.nSecond};
    m_tpClockSetAt = m_pTime->Now();
    return true;
}

void CKordexDevice::SetClockUnset()
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_bClockSet = false;
}

bool CKordexDevice::SetClock(const stKORDEXCLOCK& clock)
{
    if (clock.nYear < 2000 || clock.nYear > 2255)
        return false;
    const ClockTime::ClockBytes abyBytes = ClockTime::ToBytes(clock);
    if (!ClockTime::IsCalendarTime(clock.nYear, clock.nMonth, clock.nDay, clock.nHour,
                                   clock.nMinute, clock.nSecond))
        return false;
    std::lock_guard<std::mutex> lock(m_mtx);
    return SetClockBytes(abyBytes.data());
}

void CKordexDevice::SetClockNow()
{
    SetClock(LocalClockNow());
}

bool CKordexDevice::ClockIsSet() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_bClockSet;
}

stKORDEXCLOCK CKordexDevice::Clock() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    if (!m_bClockSet)
        return {};
    return ClockTime::FromBytes(ClockBytes().data());
}
