#include "protocol/KordexDevice.h"

#include <cstring>
#include <memory>
#include <string>

#include "protocol/ConfigFile.h"
#include "protocol/KordexFrame.h"

// The configuration file: loaded into and written from the registers.

namespace
{
stKORDEXIDENT MakeIdent(const stDEVIDENT& stIdent)
{
    stKORDEXIDENT ident{};
    ident.byAddress = KordexFrame::s_byAddress;
    for (size_t i = 0; i < 20 && i < stIdent.strName.size(); ++i)
        ident.szDeviceName[i] = static_cast<uint8_t>(stIdent.strName[i]);
    std::memcpy(ident.byFwVersion, stIdent.abyFwVersion.data(), 4);
    for (size_t i = 0; i < 20 && i < stIdent.strHdmiModel.size(); ++i)
        ident.stHdmiInfo.szModelName[i] = static_cast<uint8_t>(stIdent.strHdmiModel[i]);
    std::memcpy(ident.byIdentExtra, stIdent.abyIdentExtra.data(), 4);
    return ident;
}

} // namespace

int CKordexDevice::LoadFile(const std::string& strPath)
{
    DeviceRegisters regs = Registers();
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    RegistersToConfig(regs, *pConfig);
    const int nResult = ConfigFile::ReadFile(strPath, nullptr, pConfig.get());
    if (nResult != ConfigFile::CF_OK)
        return nResult;
    ConfigToRegisters(*pConfig, regs);
    SetRegisters(regs);
    return nResult;
}

int CKordexDevice::WriteFile(const std::string& strPath) const
{
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    RegistersToConfig(Registers(), *pConfig);
    return ConfigFile::WriteFile(strPath, MakeIdent(Identity()), *pConfig);
}
