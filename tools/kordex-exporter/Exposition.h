#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/fleet/CtlProbe.h"

// The Prometheus text exposition format (version 0.0.4): metric families with their HELP and
// TYPE lines, samples with escaped label values.
namespace Exposition
{
using Labels = std::vector<std::pair<std::string, std::string>>;

// Label value escaping: backslash, double quote and line feed.
std::string EscapeLabel(std::string_view str);
// HELP text escaping: backslash and line feed.
std::string EscapeHelp(std::string_view str);
// A number as the format writes it (integers without a fraction, NaN and infinities by name).
std::string Number(double d);

// Collects samples grouped by family, so that each family is written once with its HELP and
// TYPE even when several targets contribute samples to it (the text file).
class CWriter
{
public:
    void Sample(const std::string& strName, const char* pszType, const char* pszHelp,
                const Labels& labels, double dValue);
    std::string Text() const;

private:
    struct stFAMILY
    {
        std::string strName;
        std::string strType;
        std::string strHelp;
        std::vector<std::string> vLines;
    };
    std::vector<stFAMILY> m_vFamilies;
};

// The metrics of one probe. extra labels (target, place, room) go on every sample; empty for a
// /probe answer, where Prometheus adds the target's labels itself.
void AddProbe(CWriter& writer, const CtlProbe::stPROBE& probe, const Labels& extra);

// The firmware as one comparable number: major * 10^9 + minor * 10^6 + build * 10^3 + revision
// (2.5.11.0 is 2005011000), for rules such as "older than".
double FirmwareNumber(const CtlProbe::stPROBE& probe);
} // namespace Exposition
