/*
 * Resolves a typed name to one unit by trying rules from strict to loose over the caller's list.
 * Find takes an exact name at once, otherwise turns a slash form into its stored form and hands
 * each rule to Decide. The first rule that accepts anything ends the search, even when it accepts
 * several units, and the result then carries a problem instead of a unit. When no rule accepts
 * anything, NearNames ranks the list by edit distance to fill the message.
 */
#include "tools/kordexctl/CtlUnitMatch.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "tools/kordexctl/CtlFleet.h"

namespace CtlUnitMatch
{
namespace
{
std::string Lower(std::string str)
{
    // Works byte by byte. The cast to unsigned char is needed because tolower is undefined for
    // negative values, which bytes above 127 are where char is signed.
    for (char& c : str)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return str;
}

// Edits (insert, delete, replace) that turn one text into the other.
size_t Distance(const std::string& a, const std::string& b)
{
    // One row of the edit distance table is enough: after pass i, vRow[j] is the cost of turning
    // the first i bytes of a into the first j bytes of b. It starts as j inserts from an empty
    // text.
    std::vector<size_t> vRow(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        vRow[j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
    {
        // The cell up and to the left is overwritten before it is needed, so its old value is
        // carried along here. "lab" to "lob" gives 1: two diagonal steps cost nothing and the
        // middle one is a replace.
        size_t nDiagonal = vRow[0];
        vRow[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
        {
            const size_t nAbove = vRow[j];
            vRow[j] = std::min(
                {vRow[j] + 1, vRow[j - 1] + 1, nDiagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            nDiagonal = nAbove;
        }
    }
    return vRow[b.size()];
}

std::string List(const std::vector<std::string>& vNames)
{
    std::string str;
    for (const std::string& strName : vNames)
        str += (str.empty() ? "" : ", ") + strName;
    return str;
}

// The units fnTakes accepts: one is the answer, several are named, none goes on.
bool Decide(const std::vector<std::string>& vUnits,
            const std::function<bool(const std::string&)>& fnTakes, const std::string& strAsked,
            stMATCH* pMatch)
{
    std::vector<std::string> vFound;
    std::copy_if(vUnits.begin(), vUnits.end(), std::back_inserter(vFound), fnTakes);
    // Several hits also return true, so that Find stops with the problem and no looser rule gets
    // to pick among them.
    if (vFound.size() == 1)
        pMatch->strUnit = vFound.front();
    else if (vFound.size() > 1)
        pMatch->strProblem = strAsked + " names " + std::to_string(vFound.size()) +
                             " units: " + List(vFound) + "; give one of them";
    return !vFound.empty();
}
} // namespace

std::vector<std::string> NearNames(const std::string& strAsked,
                                   const std::vector<std::string>& vUnits, size_t nMax)
{
    const std::string strLower = Lower(strAsked);
    std::vector<std::pair<size_t, std::string>> vNear;
    for (const std::string& strUnit : vUnits)
    {
        // Measured against the whole name and against its place and its room, so that a room
        // typed alone finds the units with a room like it.
        const std::string strUnitLower = Lower(strUnit);
        size_t nDistance = Distance(strLower, strUnitLower);
        // Splits at the first underscore only: "hall_room_2" is measured as "hall" and as "room_2"
        // too.
        if (const size_t nSep = strUnitLower.find('_'); nSep != std::string::npos)
            nDistance = std::min({nDistance, Distance(strLower, strUnitLower.substr(0, nSep)),
                                  Distance(strLower, strUnitLower.substr(nSep + 1))});
        // An empty text is found inside every string, so without this check an empty name would be
        // near to every unit.
        const bool bHolds =
            !strLower.empty() && (strUnitLower.find(strLower) != std::string::npos ||
                                  strLower.find(strUnitLower) != std::string::npos);
        // The allowed distance grows with the typed name: 2 edits up to 8 bytes, 3 from 9, 4 from
        // 12. A name that holds the other counts as 0 and so sorts first.
        if (bHolds || nDistance <= std::max<size_t>(2, strLower.size() / 3))
            vNear.emplace_back(bHolds ? 0 : nDistance, strUnit);
    }
    // Stable, so equally near units stay in list order.
    std::stable_sort(vNear.begin(), vNear.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> vNames;
    for (size_t i = 0; i < vNear.size() && i < nMax; ++i)
        vNames.push_back(vNear[i].second);
    return vNames;
}

stMATCH Find(const std::string& strAsked, const std::vector<std::string>& vUnits,
             const std::string& strNone)
{
    stMATCH match;
    if (std::find(vUnits.begin(), vUnits.end(), strAsked) != vUnits.end())
    {
        match.strUnit = strAsked;
        return match;
    }
    // PLACE/ROOM becomes the name the backup gave that unit.
    std::string strName = strAsked;
    if (const size_t nSlash = strAsked.find('/'); nSlash != std::string::npos)
    {
        CtlFleet::stFLEETUNIT unit;
        unit.strPlace1 = strAsked.substr(0, nSlash);
        unit.strPlace2 = strAsked.substr(nSlash + 1);
        strName = CtlFleet::BackupName(unit);
        // Relies on BackupName ending in a four-byte extension; if that changes, this cut must
        // change with it.
        strName.resize(strName.size() - 4); // ".env"
    }
    const std::string strLower = Lower(strName);
    // Order matters: each rule is tried only when those before it accepted nothing. With "lab",
    // the second takes "north_lab" and "lab_2" but not "collab", since the underscore must stand
    // at the joint.
    const std::vector<std::function<bool(const std::string&)>> vRules = {
        [&](const std::string& strUnit) { return strUnit == strName; },
        [&](const std::string& strUnit)
        {
            return strUnit.size() > strName.size() &&
                   (strUnit.ends_with("_" + strName) || strUnit.starts_with(strName + "_"));
        },
        [&](const std::string& strUnit) { return Lower(strUnit) == strLower; },
        [&](const std::string& strUnit)
        {
            const std::string strUnitLower = Lower(strUnit);
            return strUnitLower.size() > strLower.size() &&
                   (strUnitLower.ends_with("_" + strLower) ||
                    strUnitLower.starts_with(strLower + "_"));
        },
    };
    for (const auto& fnRule : vRules)
        if (Decide(vUnits, fnRule, strAsked, &match))
            return match;
    match.strProblem = strNone + strAsked;
    // Nearness is measured from the converted name, while the message shows the name as typed.
    if (const std::vector<std::string> vNear = NearNames(strName, vUnits); !vNear.empty())
        match.strProblem += " (near: " + List(vNear) + ")";
    else if (!vUnits.empty())
    {
        // Nothing like it: the first few units it does hold.
        constexpr size_t s_nShown = 8;
        // With 11 units the message lists 8 and adds "and 3 more".
        const std::vector<std::string> vSome(vUnits.begin(),
                                             vUnits.begin() + std::min(vUnits.size(), s_nShown));
        match.strProblem +=
            " (it holds " + List(vSome) +
            (vUnits.size() > s_nShown ? " and " + std::to_string(vUnits.size() - s_nShown) + " more"
                                      : "") +
            ")";
    }
    return match;
}
} // namespace CtlUnitMatch
