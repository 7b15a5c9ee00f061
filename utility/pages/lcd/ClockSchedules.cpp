/*
 * Builds the action list's texts from one language string, with an English default wherever a part
 * is missing, and tests whether a clock copy carries a showable date.
 */
#include "utility/pages/lcd/ClockSchedules.h"

namespace ClockSchedules
{
QString DefaultActionText(int nAction)
{
    static const char* const s_apszDefaults[s_nActions] = {
        "No system power control",
        "Turn on Start Preset #1 mode",
        "Turn on Start Preset #2 mode",
        "Shutdown system",
    };
    return nAction >= 0 && nAction < s_nActions ? QString::fromLatin1(s_apszDefaults[nAction])
                                                : QString();
}

QStringList ActionTexts(const QString& strLanguageText)
{
    QStringList lstItems;
    const QStringList lstParts =
        strLanguageText.isEmpty() ? QStringList() : strLanguageText.split(u'|');
    // Parts past the fourth are dropped. "Off| Preset" gives "Off", "Preset" and then defaults 2
    // and 3, while an empty part between two bars stays empty.
    for (int i = 0; i < s_nActions; ++i)
        lstItems << (i < lstParts.size() ? lstParts[i].trimmed() : DefaultActionText(i));
    return lstItems;
}

bool HasDate(const stKORDEXCLOCK& clock)
{
    return clock.nMonth >= 1 && clock.nMonth <= 12 && clock.nDay >= 1 && clock.nDay <= 31;
}
} // namespace ClockSchedules
