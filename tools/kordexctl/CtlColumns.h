#pragma once

#include <ostream>
#include <string>
#include <vector>

// The text tables of kordexctl's reports: the first row is the heading, every cell is made
// printable (Utf8Text::Printable), and each column but the last is padded to its widest cell
// and two spaces, counted in terminal cells (a Hangul syllable takes two).
namespace CtlColumns
{
void Print(std::ostream& out, std::vector<std::vector<std::string>> vRows);
} // namespace CtlColumns
