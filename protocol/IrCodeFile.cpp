#include "protocol/IrCodeFile.h"

#include <algorithm>

#include "common/HexDigit.h"
#include "common/IniFile.h"
#include "protocol/ProjectorSlots.h"

namespace IrCodeFile
{
std::string Key(int nFunction, int nOutput)
{
    // The function's key of the protocol file, the output after it.
    const ProjectorSlots::stSLOT* pSlot = nullptr;
    for (const ProjectorSlots::stSLOT& slot : ProjectorSlots::Slots())
        if (std::string_view(slot.pszName) == ProjectorSlots::IrFunctionName(nFunction))
            pSlot = &slot;
    return std::string(pSlot != nullptr ? pSlot->pszFileKey : "IR") + "_IR" +
           std::to_string(nOutput + 1);
}

bool IsHeld(std::span<const uint8_t> code)
{
    const bool bCleared = std::all_of(code.begin(), code.end(), [](uint8_t by) { return by == 0; });
    const bool bErased =
        std::all_of(code.begin(), code.end(), [](uint8_t by) { return by == 0xFF; });
    return !code.empty() && !bCleared && !bErased;
}

stREAD Read(const std::string& strPath)
{
    stREAD result;
    CIniFile ini;
    if (!ini.Load(strPath))
        return result;
    if (ini.Keys(s_pszSection).empty())
    {
        result.eResult = ERead::NotIrFile;
        return result;
    }
    for (int nFunction = 1; nFunction <= s_nFunctions; ++nFunction)
        for (int nOutput = 0; nOutput < s_nOutputs; ++nOutput)
        {
            const std::string strKey = Key(nFunction, nOutput);
            if (!ini.Has(s_pszSection, strKey))
            {
                result = {ERead::Missing, strKey, {}};
                return result;
            }
            std::string strHex;
            for (char ch : ini.GetString(s_pszSection, strKey, "", 4 * s_nCodeBytes))
                if (ch != ' ')
                    strHex += ch;
            auto& code = result.codes[Index(nFunction, nOutput)];
            if (strHex.empty())
                continue;
            bool bHex = strHex.size() == 2 * s_nCodeBytes;
            for (size_t i = 0; bHex && i < s_nCodeBytes; ++i)
            {
                const int nHigh = HexDigit(strHex[2 * i]);
                const int nLow = HexDigit(strHex[2 * i + 1]);
                bHex = nHigh >= 0 && nLow >= 0;
                code[i] = static_cast<uint8_t>(nHigh << 4 | nLow);
            }
            if (!bHex)
            {
                result = {ERead::BadCode, strKey, {}};
                return result;
            }
        }
    result.eResult = ERead::Ok;
    return result;
}

bool Write(const std::string& strPath, const Codes& codes)
{
    static const char s_szDigits[] = "0123456789ABCDEF";
    CIniFile ini;
    ini.Load(strPath); // a new file starts empty
    for (int nFunction = 1; nFunction <= s_nFunctions; ++nFunction)
        for (int nOutput = 0; nOutput < s_nOutputs; ++nOutput)
        {
            const auto& code = codes[Index(nFunction, nOutput)];
            std::string strHex;
            if (IsHeld(code))
                for (uint8_t by : code)
                {
                    strHex += s_szDigits[by >> 4];
                    strHex += s_szDigits[by & 0x0F];
                }
            ini.SetString(s_pszSection, Key(nFunction, nOutput), strHex);
        }
    return ini.Save(strPath);
}
} // namespace IrCodeFile
