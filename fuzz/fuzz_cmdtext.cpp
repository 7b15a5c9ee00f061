// Reads arbitrary text as command text, in both notations (hexadecimal and character display)
// and with the checksum token: what reads must stay inside its limit and read back to the same
// bytes from either display; what is refused must point at a token inside the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzScratch.h"
#include "protocol/CommandText.h"
#include "protocol/ExtProtocol.h"

namespace
{
using FuzzScratch::Check;

void CheckResult(const CommandText::stPARSE& parse, std::string_view text, size_t nLimit)
{
    if (parse.Ok())
    {
        Check(parse.vBytes.size() <= nLimit);
        for (const bool bCharDisplay : {false, true})
        {
            const std::string strShown = CommandText::Format(parse.vBytes, bCharDisplay);
            const CommandText::stPARSE back = CommandText::Parse(strShown, nLimit);
            Check(back.Ok() && back.vBytes == parse.vBytes);
        }
        return;
    }
    Check(parse.vBytes.empty());
    Check(parse.nLength > 0 && parse.nOffset + parse.nLength <= text.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    // The projector slots and the external protocol rows.
    for (const size_t nLimit : {CommandText::s_nSlotBytes, ExtProtocol::s_nDataBytes})
    {
        const CommandText::stPARSE plain = CommandText::Parse(text, nLimit);
        CheckResult(plain, text, nLimit);
        const CommandText::stPARSE withSum = CommandText::ParseWithChecksum(text, nLimit);
        CheckResult(withSum, text, nLimit);
        // Without a CS token both readings agree.
        if (plain.Ok())
            Check(withSum.Ok() && withSum.vBytes == plain.vBytes);
        for (const bool bCharDisplay : {false, true})
        {
            const std::string strOther = CommandText::Reformat(text, bCharDisplay, nLimit);
            if (plain.Ok())
                Check(CommandText::Parse(strOther, nLimit).vBytes == plain.vBytes);
            else
                Check(strOther == text);
        }
    }
    return 0;
}
