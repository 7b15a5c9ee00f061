// Reads arbitrary text as a projector protocol file, as the projector page does: the serial
// parameters and each slot's command text. What reads is written back into the same file (the
// rest of it kept) and must read back to the same bytes and parameters. The file's name part
// becomes the projector's name: it must stay a cut of the name, inside the name's bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzScratch.h"
#include "protocol/CommandText.h"
#include "protocol/ProjectorSlots.h"

namespace
{
using FuzzScratch::Check;
namespace PS = ProjectorSlots;

bool SameSerial(const PS::stSERIALINFO& a, const PS::stSERIALINFO& b)
{
    return a.nBaud == b.nBaud && a.nDataBits == b.nDataBits && a.nStopBits == b.nStopBits &&
           a.nParity == b.nParity;
}

void CheckName(std::string_view strPath)
{
    const std::string strName = PS::NameFromPath(strPath);
    Check(strName.size() <= PS::s_nNameBytes);
    Check(strName.find_first_of("/\\") == std::string::npos);
    Check(strPath.find(strName) != std::string_view::npos);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    CheckName(text.substr(0, 256));

    const std::string& sPath = FuzzScratch::Path("projfile");
    if (!FuzzScratch::Write(sPath, pData, nSize))
        return 0;
    PS::stPROTOCOLFILE file;
    // Text that is no protocol file is refused, and the file record stays empty.
    if (PS::ReadFile(sPath, file) != PS::EReadFile::Ok)
    {
        Check(!file.serial.nBaud && file.astrTexts[0].empty());
        return 0;
    }

    const PS::stSERIALINFO& serial = file.serial;
    Check(!serial.nBaud || (*serial.nBaud >= 0 && *serial.nBaud < int(std::size(PS::s_adwBaud))));
    Check(!serial.nDataBits || *serial.nDataBits == 0 || *serial.nDataBits == 1);
    Check(!serial.nStopBits || (*serial.nStopBits >= 0 && *serial.nStopBits <= 3));
    Check(!serial.nParity || (*serial.nParity >= 0 && *serial.nParity <= 2));

    // The page takes a slot's text only when it reads; a slot that does not stays empty.
    std::array<std::vector<uint8_t>, PS::s_nSlots> aBytes;
    for (const PS::stSLOT& slot : PS::Slots())
    {
        const auto parse = CommandText::Parse(file.astrTexts[size_t(slot.nSlot)]);
        if (parse.Ok())
            aBytes[size_t(slot.nSlot)] = parse.vBytes;
    }
    const bool bSerialComplete = serial.nBaud && serial.nDataBits && serial.nStopBits && serial.nParity;
    const std::string strSerial =
        bSerialComplete
            ? PS::FormatSerialInfo(*serial.nBaud, *serial.nDataBits, *serial.nStopBits, *serial.nParity)
            : PS::FormatSerialInfo(4, 0, 0, 0);
    if (bSerialComplete)
        Check(SameSerial(PS::ParseSerialInfo(strSerial), serial));

    if (!PS::WriteFile(sPath, strSerial, aBytes))
        return 0;
    PS::stPROTOCOLFILE back;
    Check(PS::ReadFile(sPath, back) == PS::EReadFile::Ok);
    Check(SameSerial(back.serial, PS::ParseSerialInfo(strSerial)));
    for (const PS::stSLOT& slot : PS::Slots())
    {
        const auto parse = CommandText::Parse(back.astrTexts[size_t(slot.nSlot)]);
        Check(parse.Ok() && parse.vBytes == aBytes[size_t(slot.nSlot)]);
    }
    return 0;
}
