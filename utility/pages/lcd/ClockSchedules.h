#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>

#include "protocol/KordexFunc.h"

// The arithmetic of the controller clock and the daily schedule entries, apart from any window.
namespace ClockSchedules
{
constexpr int s_nEntries = 6;
constexpr int s_nActions = 4;

// One schedule word: minute bits 0-5, hour 6-10, action 11-13, extended protocol 14; bit 15 is
// the controller's.
struct stENTRY
{
    int nHour = 0;
    int nMinute = 0;
    int nAction = 0;
    bool bExtended = false;
};
stENTRY Decode(uint16_t wWord);
// A time of day the entry can hold (an erased word reads hour 31, minute 63).
bool IsTimeOfDay(const stENTRY& entry);

// The action list's entries from the language text: split at "|", blanks trimmed, missing
// entries taken from the English defaults.
QStringList ActionTexts(const QString& strLanguageText);
QString DefaultActionText(int nAction);

// The clock copy has a date the button can show (month 1-12, day 1-31).
bool HasDate(const stKORDEXCLOCK& clock);
} // namespace ClockSchedules
