#pragma once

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
} // namespace ClockTime
