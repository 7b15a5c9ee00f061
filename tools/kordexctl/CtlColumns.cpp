/*
 * Lays out rows of text cells in aligned columns in two passes: the first makes the cells
 * printable and finds each column's widest, the second pads and writes.
 */
#include "tools/kordexctl/CtlColumns.h"

#include <algorithm>

#include "common/Utf8Text.h"

namespace CtlColumns
{
void Print(std::ostream& out, std::vector<std::vector<std::string>> vRows)
{
    std::vector<size_t> vWidths;
    for (auto& row : vRows)
    {
        vWidths.resize(std::max(vWidths.size(), row.size()), 0);
        for (size_t c = 0; c < row.size(); ++c)
        {
            row[c] = Utf8Text::Printable(row[c]);
            vWidths[c] = std::max(vWidths[c], Utf8Text::Columns(row[c]));
        }
    }
    for (const auto& row : vRows)
    {
        std::string strLine;
        for (size_t c = 0; c < row.size(); ++c)
        {
            strLine += row[c];
            // With a widest cell of 6, a cell of 4 gets 6 - 4 + 2 = 4 spaces.
            if (c + 1 < row.size())
                strLine.append(vWidths[c] - Utf8Text::Columns(row[c]) + 2, ' ');
        }
        out << strLine << "\n";
    }
}
} // namespace CtlColumns
