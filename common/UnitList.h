#pragma once

#include <string>
#include <string_view>
#include <vector>

// The controller list file "ORVENT-LIST.csv" beside the programs: a header line, then one
// controller a line as "place 1, place 2, address[:port]". Fields are trimmed of white space;
// lines with fewer than three fields are skipped (further fields are ignored); lines end with
// CR LF or LF. The text is UTF-8; a file that is not is read as Latin-1. The utility's controller list and the fleet commands of
// kordexctl and the exporter read it through this one parser.
namespace UnitList
{
inline constexpr const char* s_pszFileName = "ORVENT-LIST.csv";

struct stUNIT
{
    std::string strPlace1;
    std::string strPlace2;
    std::string strAddress;
};

std::vector<stUNIT> Parse(std::string_view text);
} // namespace UnitList
