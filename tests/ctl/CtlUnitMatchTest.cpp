// Which backup unit a name on the command line asks for.
#include "tools/kordexctl/CtlUnitMatch.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
TEST(CtlUnitMatch, NamesPlaceRoomAndRoomAlone)
{
    const std::vector<std::string> vUnits = {
        "Annex_Lab 2", "Main_Room A", "Main_Room B", "North_Room B", "Main_Room C-2", "Gym",
    };
    const struct
    {
        const char* pszAsked;
        const char* pszUnit;    // nullptr: none taken
        const char* pszProblem; // a piece of the reason when none is taken
    } aCases[] = {
        {"Main_Room A", "Main_Room A", nullptr},
        {"Main/Room A", "Main_Room A", nullptr},
        {"Room A", "Main_Room A", nullptr},
        {"room a", "Main_Room A", nullptr},
        {"MAIN/ROOM A", "Main_Room A", nullptr},
        {"Annex", "Annex_Lab 2", nullptr}, // the place alone, when one unit is there
        {"Gym", "Gym", nullptr},
        {"Main_Room C-2", "Main_Room C-2", nullptr},
        // A room in two places, a place with several rooms: the user chooses.
        {"Room B", nullptr, "Room B names 2 units: Main_Room B, North_Room B; give one of them"},
        {"Main", nullptr, "Main names 3 units"},
        // Nothing matches: the near names, nearest first.
        {"Room D", nullptr, "holds no backup of Room D (near: Main_Room A, Main_Room B"},
        {"Main/Room D", nullptr, "(near: Main_Room A, Main_Room B, Main_Room C-2"},
        {"Lab 3", nullptr, "(near: Annex_Lab 2)"},
        {"Library", nullptr, "holds no backup of Library (it holds Annex_Lab 2, Main_Room A,"},
        // A part of a name is no name.
        {"oom A", nullptr, "holds no backup of oom A (near: Main_Room A"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszAsked);
        const CtlUnitMatch::stMATCH match = CtlUnitMatch::Find(c.pszAsked, vUnits);
        if (c.pszUnit != nullptr)
        {
            EXPECT_EQ(match.strUnit, c.pszUnit);
            continue;
        }
        EXPECT_EQ(match.strUnit, "");
        EXPECT_NE(match.strProblem.find(c.pszProblem), std::string::npos) << match.strProblem;
    }
    EXPECT_EQ(CtlUnitMatch::Find("x", {}).strProblem, "the repository holds no backup of x");
}
} // namespace
