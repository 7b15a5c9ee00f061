// The text tables of kordexctl's fleet reports.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/kordexctl/CtlColumns.h"

TEST(CtlColumns, PadsEveryColumnButTheLastToItsWidestCell)
{
    const struct
    {
        const char* pszName;
        std::vector<std::vector<std::string>> vRows;
        std::string strText;
    } aCases[] = {
        {"heading only", {{"PLACE", "ROOM"}}, "PLACE  ROOM\n"},
        {"a wider cell below the heading",
         {{"PLACE", "ROOM", "STATE"}, {"Hall 1", "A", "up"}, {"B", "Room 12", "offline (lost)"}},
         "PLACE   ROOM     STATE\n"
         "Hall 1  A        up\n"
         "B       Room 12  offline (lost)\n"},
        // A name read from the controller must not move the cursor or colour the terminal; the
        // width is that of the cell as printed.
        {"control characters",
         {{"NAME", "X"},
          {"a\x1b"
           "b",
           "1"}},
         "NAME    X\na\\x1Bb  1\n"},
        // Hangul takes two cells a syllable, an accent on its own letter none.
        {"wide and combining characters",
         {{"\uac15\uc758\uc2e4", "X"}, {"Cafe\u0301", "1"}, {"B", "2"}},
         "\uac15\uc758\uc2e4  X\nCafe\u0301    1\nB       2\n"},
    };
    for (const auto& c : aCases)
    {
        std::ostringstream out;
        CtlColumns::Print(out, c.vRows);
        EXPECT_EQ(out.str(), c.strText) << c.pszName;
    }
}
