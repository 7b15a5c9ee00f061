// Reads arbitrary text as the agent's settings file LUMOR.ini, as the agent does at start and on
// every reload. A hardware address that parses must read back from its own colon notation.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "agent/LumorSettings.h"
#include "fuzz/FuzzScratch.h"

namespace
{
using FuzzScratch::Check;

void CheckAddress(bool bValid, const uint8_t (&aby)[6])
{
    if (!bValid)
        return;
    char szText[18];
    std::snprintf(szText, sizeof(szText), "%02x:%02X:%02x:%02X:%02x:%02X", aby[0], aby[1], aby[2],
                  aby[3], aby[4], aby[5]);
    uint8_t abyBack[6];
    Check(LumorSettings::ParseAddress(szText, abyBack));
    for (int i = 0; i < 6; ++i)
        Check(abyBack[i] == aby[i]);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string& sPath = FuzzScratch::Path("lumorini");
    if (!FuzzScratch::Write(sPath, pData, nSize))
        return 0;
    const stLumorSettings st = LumorSettings::Read(sPath);
    Check(st.sRunProg.size() <= LumorSettings::s_nMaxText);
    Check(st.sRunHwnd.size() <= LumorSettings::s_nMaxText);
    Check(st.IsValid() == (st.bSysValid && st.bWolValid && st.dwPort != 0));
    CheckAddress(st.bSysValid, st.abySysHaid);
    CheckAddress(st.bWolValid, st.abyWolHaid);
    // The address rules on their own, on the raw text as well.
    uint8_t aby[6];
    const std::string sText(reinterpret_cast<const char*>(pData), nSize < 64 ? nSize : 64);
    CheckAddress(LumorSettings::ParseAddress(sText, aby), aby);
    return 0;
}
