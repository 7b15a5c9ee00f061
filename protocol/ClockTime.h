#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "protocol/KordexFunc.h"

// The controller clock as calendar time: the checks the controller makes and the second the
// utility counts on between two readings.
namespace ClockTime
{
// A date that exists and a time of day with seconds 0..59.
bool IsCalendarTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond);
bool IsCalendarTime(const stKORDEXCLOCK& clock);
// One second later, across minutes, days, months and years, with its day of the week; none
// when the clock is no calendar time.
std::optional<stKORDEXCLOCK> NextSecond(const stKORDEXCLOCK& clock);

// The seven bytes of the clock command and its answer: year - 2000, month, day, day of the week
// 1..7 (1 = Sunday), hour, minute, second. Years outside 2000..2255 wrap in the year byte.
constexpr size_t s_nClockBytes = 7;
using ClockBytes = std::array<uint8_t, s_nClockBytes>;
ClockBytes ToBytes(const stKORDEXCLOCK& clock);
// No check: the caller tells a clock never set (g_abyClockUnset) or no calendar time.
stKORDEXCLOCK FromBytes(const uint8_t* pBytes);
} // namespace ClockTime
