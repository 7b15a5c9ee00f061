#include "common/UnitList.h"

#include "common/TextTrim.h"
#include "common/Utf8Text.h"

namespace UnitList
{
std::vector<stUNIT> Parse(std::string_view textIn)
{
    // A list saved by an editor in Latin-1 is not UTF-8: read it as Latin-1, so that its names
    // are the same characters everywhere they are shown or compared.
    const std::string strLatin1 =
        Utf8Text::IsValid(textIn) ? std::string() : Utf8Text::FromLatin1(textIn);
    const std::string_view text = strLatin1.empty() ? textIn : std::string_view(strLatin1);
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
            const size_t nLength =
                nComma == std::string_view::npos ? std::string_view::npos : nComma - nField;
            vFields.emplace_back(TrimText(line.substr(nField, nLength)));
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
