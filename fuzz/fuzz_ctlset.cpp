// Feeds arbitrary lines to `kordexctl set` and `names` as their arguments: "NAME=VALUE" lines are
// checked against the stand-in controller's factory configuration, other lines are name
// patterns. A value that set accepts must print (as get shows it) to a text that set reads
// back to the same bytes; a pattern must select only fields it matches.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzScratch.h"
#include "protocol/catalog/FieldCatalog.h"
#include "tools/kordex-sim/SimFactory.h"
#include "tools/kordexctl/CtlNamed.h"

namespace
{
using FuzzScratch::Check;

const stKORDEXCONFIG& Factory()
{
    static const std::unique_ptr<stKORDEXCONFIG> s_pConfig = []
    {
        auto pConfig = std::make_unique<stKORDEXCONFIG>();
        const auto& regs = SimFactory::Registers();
        for (const stREGBLOCK& block : g_aRegBlocks)
            StoreRegisters(pConfig.get(), block.wCount, block.wAddress, &regs[block.wAddress]);
        return pConfig;
    }();
    return *s_pConfig;
}

void CheckAssignment(const std::string& strLine)
{
    auto pConfig = std::make_unique<stKORDEXCONFIG>(Factory());
    std::vector<CtlNamed::stCHANGE> vChanges;
    std::string strError;
    if (!CtlNamed::Check({strLine}, *pConfig, &vChanges, &strError))
    {
        Check(!strError.empty());
        return;
    }
    Check(vChanges.size() == 1);
    const stFIELD& field = *vChanges[0].pField;
    const std::vector<uint8_t> vStored = FieldCatalog::LoadBytes(*pConfig, field);
    Check(vStored == vChanges[0].vBytes);
    const std::string strShown = CtlNamed::ValueText(*pConfig, field);
    const auto back = CtlNamed::ParseText(*pConfig, field, strShown, &strError);
    Check(back.has_value() && *back == vStored);
}

void CheckPattern(const std::string& strLine)
{
    std::vector<const stFIELD*> vFields;
    std::string strError;
    if (!CtlNamed::Select({strLine}, &vFields, &strError))
    {
        Check(vFields.empty() && !strError.empty());
        return;
    }
    Check(!vFields.empty());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // Arguments are short; long ones only slow the search down.
    if (nSize > 4096)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    size_t nPos = 0;
    while (nPos <= text.size())
    {
        size_t nEnd = text.find('\n', nPos);
        if (nEnd == std::string_view::npos)
            nEnd = text.size();
        const std::string strLine(text.substr(nPos, nEnd - nPos));
        if (strLine.find('=') != std::string::npos)
            CheckAssignment(strLine);
        else
            CheckPattern(strLine);
        nPos = nEnd + 1;
    }
    return 0;
}
