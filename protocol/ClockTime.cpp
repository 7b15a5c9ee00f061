#include "protocol/ClockTime.h"

#include <chrono>

using namespace std::chrono;

namespace ClockTime
{
bool IsCalendarTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond)
{
    // Tested before the casts: chrono keeps month and day in a byte, so 257 could otherwise come
    // through as 1.
    if (nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31)
        return false;
    const year_month_day ymd{year{nYear}, month{static_cast<unsigned>(nMonth)},
                             day{static_cast<unsigned>(nDay)}};
    return ymd.ok() && nHour >= 0 && nHour < 24 && nMinute >= 0 && nMinute < 60 && nSecond >= 0 &&
           nSecond < 60;
}

ClockBytes ToBytes(const stKORDEXCLOCK& clock)
{
    return {static_cast<uint8_t>(clock.nYear - 2000), static_cast<uint8_t>(clock.nMonth),
            static_cast<uint8_t>(clock.nDay),         static_cast<uint8_t>(clock.nDayOfWeek + 1),
            static_cast<uint8_t>(clock.nHour),        static_cast<uint8_t>(clock.nMinute),
            static_cast<uint8_t>(clock.nSecond)};
}

stKORDEXCLOCK FromBytes(const uint8_t* pBytes)
{
    stKORDEXCLOCK clock;
    clock.nYear = 2000 + pBytes[0];
    clock.nMonth = pBytes[1];
    clock.nDay = pBytes[2];
    clock.nDayOfWeek = pBytes[3] - 1;
    clock.nHour = pBytes[4];
    clock.nMinute = pBytes[5];
    clock.nSecond = pBytes[6];
    return clock;
}

bool IsCalendarTime(const stKORDEXCLOCK& clock)
{
    return IsCalendarTime(clock.nYear, clock.nMonth, clock.nDay, clock.nHour, clock.nMinute,
                          clock.nSecond);
}

std::optional<stKORDEXCLOCK> NextSecond(const stKORDEXCLOCK& clock)
{
    if (!IsCalendarTime(clock))
        return std::nullopt;
    // Adding to a time point makes the carry happen by itself: 31 December 23:59:59 reaches second
    // 60 and lands on 1 January 00:00:00 of the next year.
    const sys_seconds tp = sys_days{year{clock.nYear} / clock.nMonth / clock.nDay} +
                           hours{clock.nHour} + minutes{clock.nMinute} + seconds{clock.nSecond + 1};
    const sys_days tpDay = floor<days>(tp);
    const year_month_day ymd{tpDay};
    const hh_mm_ss<seconds> hms{tp - tpDay};
    stKORDEXCLOCK next = clock;
    next.nYear = int(ymd.year());
    next.nMonth = static_cast<int>(unsigned(ymd.month()));
    next.nDay = static_cast<int>(unsigned(ymd.day()));
    next.nDayOfWeek = static_cast<int>(weekday{tpDay}.c_encoding());
    next.nHour = static_cast<int>(hms.hours().count());
    next.nMinute = static_cast<int>(hms.minutes().count());
    next.nSecond = static_cast<int>(hms.seconds().count());
    return next;
}
} // namespace ClockTime
