/*
 * Pins the calendar arithmetic behind the controller's clock: stepping a time by one second,
 * refusing impossible times, and converting to and from the seven bytes of the clock command. The
 * Clock helper builds a time from its date and time fields, and tables of cases feed such times to
 * ClockTime and compare the results. The weekday stays out of the helper, because NextSecond has
 * to work it out from the date, while the byte conversion takes it from its caller.
 */
#include <array>

#include <gtest/gtest.h>

#include "protocol/ClockTime.h"

namespace
{
stKORDEXCLOCK Clock(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond)
{
    stKORDEXCLOCK clock;
    clock.nYear = nYear;
    clock.nMonth = nMonth;
    clock.nDay = nDay;
    clock.nHour = nHour;
    clock.nMinute = nMinute;
    clock.nSecond = nSecond;
    return clock;
}
} // namespace

TEST(ClockTime, NextSecondCrossesEveryBoundary)
{
    struct stCASE
    {
        stKORDEXCLOCK now;
        stKORDEXCLOCK next;
        int nDayOfWeek; // of next, 0 = Sunday
    };
    // Leap years decide three of the rows: 2028 divides by four and gets a 29 February, 2026 does
    // not, and 2100 divides by 100 but not by 400, so its February ends on the 28th.
    const stCASE aCases[] = {
        {Clock(2026, 12, 17, 9, 30, 15), Clock(2026, 12, 17, 9, 30, 16), 4},
        {Clock(2026, 12, 17, 9, 59, 59), Clock(2026, 12, 17, 10, 0, 0), 4},
        {Clock(2026, 1, 31, 23, 59, 59), Clock(2026, 2, 1, 0, 0, 0), 0},
        {Clock(2026, 2, 28, 23, 59, 59), Clock(2026, 3, 1, 0, 0, 0), 0},
        {Clock(2028, 2, 28, 23, 59, 59), Clock(2028, 2, 29, 0, 0, 0), 2},
        {Clock(2100, 2, 28, 23, 59, 59), Clock(2100, 3, 1, 0, 0, 0), 1},
        {Clock(2026, 12, 31, 23, 59, 59), Clock(2027, 1, 1, 0, 0, 0), 5},
    };
    for (const stCASE& c : aCases)
    {
        const auto next = ClockTime::NextSecond(c.now);
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ((std::array{next->nYear, next->nMonth, next->nDay, next->nHour, next->nMinute,
                              next->nSecond}),
                  (std::array{c.next.nYear, c.next.nMonth, c.next.nDay, c.next.nHour,
                              c.next.nMinute, c.next.nSecond}))
            << c.now.nYear << "-" << c.now.nMonth << "-" << c.now.nDay;
        EXPECT_EQ(next->nDayOfWeek, c.nDayOfWeek);
    }
}

TEST(ClockTime, NoCalendarTimeHasNoNextSecond)
{
    for (const stKORDEXCLOCK& clock :
         {Clock(2026, 0, 1, 0, 0, 0), Clock(2026, 13, 1, 0, 0, 0), Clock(2026, 2, 29, 0, 0, 0),
          Clock(2026, 4, 31, 0, 0, 0), Clock(2026, 1, 0, 0, 0, 0), Clock(2026, 1, 1, 24, 0, 0),
          Clock(2026, 1, 1, 0, 60, 0), Clock(2026, 1, 1, 0, 0, 60), Clock(2026, 1, 1, -1, 0, 0)})
    {
        EXPECT_FALSE(ClockTime::IsCalendarTime(clock));
        EXPECT_FALSE(ClockTime::NextSecond(clock).has_value());
    }
}

// The clock command's bytes, as the utility sends them and the controller model answers; the
// year byte counts from 2000.
TEST(ClockTime, SevenBytesBothWays)
{
    const struct
    {
        stKORDEXCLOCK clock;
        // The wire counts weekdays from 1 where this counts from 0: Monday, 1 here, travels as 2
        // in the fourth byte.
        int nDayOfWeek;
        ClockTime::ClockBytes aby;
    } aCases[] = {
        {Clock(2027, 1, 4, 18, 45, 1), 1, {27, 1, 4, 2, 18, 45, 1}},
        {Clock(2000, 12, 31, 0, 0, 59), 0, {0, 12, 31, 1, 0, 0, 59}},
        {Clock(2255, 6, 30, 23, 59, 0), 6, {255, 6, 30, 7, 23, 59, 0}},
    };
    // Taken by copy, so that the weekday Clock does not set can be filled in before the
    // conversion.
    for (auto c : aCases)
    {
        c.clock.nDayOfWeek = c.nDayOfWeek;
        EXPECT_EQ(ClockTime::ToBytes(c.clock), c.aby) << c.clock.nYear;
        const stKORDEXCLOCK back = ClockTime::FromBytes(c.aby.data());
        EXPECT_EQ((std::array{back.nYear, back.nMonth, back.nDay, back.nDayOfWeek, back.nHour,
                              back.nMinute, back.nSecond}),
                  (std::array{c.clock.nYear, c.clock.nMonth, c.clock.nDay, c.clock.nDayOfWeek,
                              c.clock.nHour, c.clock.nMinute, c.clock.nSecond}));
    }
}
