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
    const weekday wd{tpDay};
    return {static_cast<uint8_t>(int(ymd.year()) + 48), static_cast<uint8_t>(unsigned(ymd.month())),
            static_cast<uint8_t>(unsigned(ymd.day())),  static_cast<uint8_t>(wd.c_encoding() + 1),
            static_cast<uint8_t>(hms.hours().count()),  static_cast<uint8_t>(hms.minutes().count()),
            static_cast<uint8_t>(hms.seconds().count())};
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
    const int nYear = 2000 + pBytes[0];
    if (!ClockTime::IsCalendarTime(nYear, pBytes[1], pBytes[2], pBytes[4], pBytes[5], pBytes[6]))
        return false;
    m_bClockSet = true;
    m_tpClockBase = sys_days{year{nYear} / month{pBytes[1]} / day{pBytes[2]}} + hours{pBytes[4]} +
                    minutes{pBytes[5]} + seconds{pBytes[6]};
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
    const uint8_t abyBytes[7] = {
        static_cast<uint8_t>(clock.nYear - 2000), static_cast<uint8_t>(clock.nMonth),
        static_cast<uint8_t>(clock.nDay),         static_cast<uint8_t>(clock.nDayOfWeek + 1),
        static_cast<uint8_t>(clock.nHour),        static_cast<uint8_t>(clock.nMinute),
        static_cast<uint8_t>(clock.nSecond)};
    if (!ClockTime::IsCalendarTime(clock.nYear, clock.nMonth, clock.nDay, clock.nHour,
                                   clock.nMinute, clock.nSecond))
        return false;
    std::lock_guard<std::mutex> lock(m_mtx);
    return SetClockBytes(abyBytes);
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
    stKORDEXCLOCK clock;
    if (!m_bClockSet)
        return clock;
    const std::vector<uint8_t> v = ClockBytes();
    clock.nYear = 2000 + v[0];
    clock.nMonth = v[1];
    clock.nDay = v[2];
    clock.nDayOfWeek = v[3] - 1;
    clock.nHour = v[4];
    clock.nMinute = v[5];
    clock.nSecond = v[6];
    return clock;
}
