#include "common/UnitList.h"

namespace UnitList
{
namespace
{
std::string Trim(std::string_view str)
{
    const size_t nStart = str.find_first_not_of(" \t\r\n");
    if (nStart == std::string_view::npos)
        return {};
    const size_t nEnd = str.find_last_not_of(" \t\r\n");
    return std::string(str.substr(nStart, nEnd - nStart + 1));
}
} // namespace

std::vector<stUNIT> Parse(std::string_view text)
{
    std::vector<stUNIT> vUnits;
    size_t nPos = 0;
    bool bHeader = true;
    while (nPos < text.size())
    {
        size_t nEnd = text.find('\n', nPos);
        if (nEnd == std::string_view::npos)
            nEnd = text.size();
        const std::string_view line = text.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        if (bHeader)
        {
            bHeader = false;
            continue;
        }
        std::vector<std::string> vFields;
        size_t nField = 0;
        for (;;)
        {
            const size_t nComma = line.find(',', nField);
            vFields.push_back(
                Trim(line.substr(nField, nComma == std::string_view::npos ? std::string_view::npos
                                                                          : nComma - nField)));
            if (nComma == std::string_view::npos)
                break;
            nField = nComma + 1;
        }
        if (vFields.size() < 3)
            continue;
        vUnits.push_back({vFields[0], vFields[1], vFields[2]});
    }
    return vUnits;
}
} // namespace UnitList
