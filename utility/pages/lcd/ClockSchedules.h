#pragma once

#include <QString>
#include <QStringList>

#include "protocol/KordexFunc.h"

// The texts of the daily schedule entries and the controller clock, apart from any window. The
// entries' words are the catalogue's fields (schedule1.hour ...).
namespace ClockSchedules
{
constexpr int s_nEntries = 6;
constexpr int s_nActions = 4;

// The action list's entries from the language text: split at "|", blanks trimmed, missing
// entries taken from the English defaults.
QStringList ActionTexts(const QString& strLanguageText);
QString DefaultActionText(int nAction);

// The clock copy has a date the button can show (month 1-12, day 1-31).
bool HasDate(const stKORDEXCLOCK& clock);
} // namespace ClockSchedules
