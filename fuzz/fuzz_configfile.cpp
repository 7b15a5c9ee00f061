// Feeds arbitrary text to the configuration file reader (with and without the controller
// check) and to the entry-name rules of firmware packages; a name that passes must stay a
// plain relative path.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/ConfigFile.h"
#include "protocol/firmware/FwPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    ConfigFile::stCONFIGPARSE result;
    ConfigFile::ParseText(text, nullptr, pConfig.get(), &result);
    ConfigFile::ParseText(text, "KORDEX", pConfig.get(), &result);

    std::string strTarget;
    if (FwPackage::EntryTarget(text.substr(0, 512), &strTarget))
    {
        if (strTarget.empty() || strTarget.front() == '/' ||
            strTarget.find(':') != std::string::npos)
            __builtin_trap();
        // Every folder step is a plain name.
        size_t nStart = 0;
        for (;;)
        {
            const size_t nEnd = strTarget.find('/', nStart);
            const std::string_view part = std::string_view(strTarget).substr(
                nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
            if (part.empty() || part == "." || part == "..")
                __builtin_trap();
            if (nEnd == std::string::npos)
                break;
            nStart = nEnd + 1;
        }
    }
    return 0;
}
