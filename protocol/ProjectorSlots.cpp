#include "protocol/ProjectorSlots.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "common/IniFile.h"
#include "common/TextTrim.h"
#include "protocol/CommandText.h"
#include "protocol/RegisterTable.h"

namespace ProjectorSlots
{
namespace
{
// Rows 0 to 10 sit at their slot number, but slot 11 has no row, so slot 12 is at index 11: look
// slots up with SlotAt. The infrared functions index the first eight rows directly, so those must
// stay in place.
constexpr stSLOT s_aSlots[] = {
    {0, "power_on", "POWER_ON", nullptr, true, 0x81},
    {1, "power_off", "POWER_OFF", nullptr, true, 0x80},
    {2, "video_cut", "VIDEO_CUT", nullptr, true, 0xA2},
    {3, "video_show", "VIDEO_SHOW", nullptr, true, 0xA1},
    {4, "input1", "INPUT_01", "INPUT_RGB", true, 0x91},
    {5, "input2", "INPUT_02", "INPUT_VIDEO", true, 0x92},
    {6, "input3", "INPUT_03", nullptr, true, 0x93},
    {7, "input4", "INPUT_04", nullptr, true, 0x94},
    {8, "power_check", "POWER_CHECK", nullptr, false, 0xB1},
    {9, "power_check_on", "POWER_CHECK_ON", nullptr, false, 0},
    {10, "power_check_off", "POWER_CHECK_OFF", nullptr, false, 0},
    {12, "lamp_check", "LAMP_CHECK", nullptr, false, 0xB2},
    {13, "lamp_check_time", "LAMP_CHECK_TIME", nullptr, false, 0},
};
// Infrared functions 1..8 follow the first eight slots' roles in list order.
constexpr int s_anIrSlot[] = {0, 1, 2, 3, 4, 5, 6, 7};

// A whole decimal number, nothing else.
std::optional<long> Decimal(const std::string& str)
{
    // strtol would read an empty text as 0 with pEnd on the terminator, which the test below lets
    // through.
    if (str.empty())
        return std::nullopt;
    char* pEnd = nullptr;
    const long nValue = std::strtol(str.c_str(), &pEnd, 10);
    if (pEnd == nullptr || *pEnd != '\0')
        return std::nullopt;
    return nValue;
}

size_t Utf8Fit(std::string_view str, size_t nBytes)
{
    if (str.size() <= nBytes)
        return str.size();
    // Steps back while the first byte left out is a continuation byte, so no character is split:
    // 61 C3 A9 cut to 2 bytes gives 1.
    size_t n = nBytes;
    while (n > 0 && (static_cast<uint8_t>(str[n]) & 0xC0) == 0x80)
        --n;
    return n;
}
} // namespace

std::span<const stSLOT> Slots()
{
    return s_aSlots;
}

const stSLOT* SlotAt(int nSlot)
{
    for (const stSLOT& slot : s_aSlots)
        if (slot.nSlot == nSlot)
            return &slot;
    return nullptr;
}

uint16_t HeaderAddress(int nProjector)
{
    return g_awProjectorHeader[nProjector == 0 ? 0 : 1];
}

uint16_t SlotAddress(int nProjector, int nSlot)
{
    return static_cast<uint16_t>(g_awProjectorSlotArea[nProjector == 0 ? 0 : 1] +
                                 g_nProjectorSlotBytes * nSlot);
}

uint16_t IrCodeAddress(int nFunction, int nOutput)
{
    return static_cast<uint16_t>(::IrCodeAddress(nFunction, nOutput));
}

bool IsProjectorDataAddress(uint32_t dwAddress)
{
    return dwAddress >= g_dwIrCodeBase && dwAddress <= g_dwProjectorRefreshEnd;
}

const char* IrFunctionName(int nFunction)
{
    // Out-of-range numbers take the nearest function, so 0 names the first and 9 the eighth.
    return s_aSlots[s_anIrSlot[std::clamp(nFunction, 1, 8) - 1]].pszName;
}

uint8_t IrTestCode(int nFunction)
{
    return s_aSlots[s_anIrSlot[std::clamp(nFunction, 1, 8) - 1]].byTestCode;
}

std::array<uint8_t, s_nSlotBytes> SlotImage(const stSLOT& slot, int nCount, int nInterval,
                                            std::span<const uint8_t> bytes)
{
    // Starts zero-filled, so storing the whole image leaves nothing of a longer earlier command
    // behind; byte 0 stays 0.
    std::array<uint8_t, s_nSlotBytes> image{};
    // Count 1 and interval 3 give 0x13. Both are cut to 4 bits, so a count of 16 becomes 0.
    if (slot.bRepeat)
        image[1] = static_cast<uint8_t>((nCount & 0x0F) << 4 | (nInterval & 0x0F));
    const size_t nCopy = std::min(bytes.size(), s_nDataBytes);
    image[2] = static_cast<uint8_t>(nCopy);
    std::copy_n(bytes.begin(), nCopy, image.begin() + 3);
    return image;
}

std::vector<uint8_t> SlotBytes(std::span<const uint8_t> image)
{
    if (image.size() < 3)
        return {};
    // The length byte is taken from the image and may hold any value, so it is limited to the data
    // size and to the bytes image really has.
    const size_t nCount = std::min<size_t>({image[2], s_nDataBytes, image.size() - 3});
    return std::vector<uint8_t>(image.begin() + 3, image.begin() + 3 + long(nCount));
}

std::array<uint8_t, s_nSlotBytes> WithBytes(const stSLOT& slot, std::span<const uint8_t> image,
                                            std::span<const uint8_t> bytes)
{
    // Keeps the timing while the command changes: 0x13 splits into count 1 and interval 3, and
    // SlotImage joins them to 0x13 again. A slot without bRepeat gets 0.
    const uint8_t byRepeat = image.size() > 1 ? image[1] : 0;
    return SlotImage(slot, byRepeat >> 4, byRepeat & 0x0F, bytes);
}

stSERIALINFO ParseSerialInfo(std::string_view strText)
{
    std::vector<std::string> vFields;
    size_t nPos = 0;
    for (;;)
    {
        const size_t nComma = strText.find(',', nPos);
        // On the last field nComma is npos, and substr cuts the huge count to the rest of the
        // text.
        vFields.emplace_back(TrimText(strText.substr(nPos, nComma - nPos)));
        if (nComma == std::string_view::npos)
            break;
        nPos = nComma + 1;
    }
    stSERIALINFO info;
    // Too few fields set nothing. From here on the fields are judged one by one, so a bad one
    // leaves its own entry as it started and the others still count.
    if (vFields.size() < 4)
        return info;
    // Stores the index in s_adwBaud, not the speed itself; FormatSerialInfo turns it back.
    if (const auto nBaud = Decimal(vFields[0]))
        for (size_t i = 0; i < std::size(s_adwBaud); ++i)
            if (long(s_adwBaud[i]) == *nBaud)
                info.nBaud = int(i);
    if (const auto nBits = Decimal(vFields[1]); nBits == 8 || nBits == 9)
        info.nDataBits = int(*nBits - 8);
    for (size_t i = 0; i < std::size(s_apszStopBits); ++i)
        if (vFields[2] == s_apszStopBits[i])
            info.nStopBits = int(i);
    if (const auto nParity = Decimal(vFields[3]); nParity && *nParity >= 0 && *nParity <= 2)
        info.nParity = int(*nParity);
    return info;
}

std::string FormatSerialInfo(int nBaud, int nDataBits, int nStopBits, int nParity)
{
    // Clamping keeps a value outside the coding from indexing past the tables.
    const uint32_t dwBaud = s_adwBaud[std::clamp(nBaud, 0, int(std::size(s_adwBaud)) - 1)];
    return std::to_string(dwBaud) + ',' + (nDataBits == 1 ? "9" : "8") + ',' +
           s_apszStopBits[std::clamp(nStopBits, 0, 3)] + ',' +
           std::to_string(std::clamp(nParity, 0, 2));
}

EReadFile ReadFile(const std::string& strPath, stPROTOCOLFILE& file)
{
    CIniFile ini;
    if (!ini.Load(strPath))
        return EReadFile::CannotRead;
    // One known key, current or old, is enough to accept the file. Until then the caller's file is
    // left untouched, so both error returns keep its contents.
    bool bProtocol = ini.Has(s_pszSection, s_pszSerialKey);
    for (const stSLOT& slot : s_aSlots)
        bProtocol = bProtocol || ini.Has(s_pszSection, slot.pszFileKey) ||
                    (slot.pszOldKey != nullptr && ini.Has(s_pszSection, slot.pszOldKey));
    if (!bProtocol)
        return EReadFile::NotProtocol;
    file = {};
    // A file accepted by its slot keys alone gets these default settings.
    file.serial = ParseSerialInfo(ini.GetString(s_pszSection, s_pszSerialKey, "9600,8,1,0"));
    for (const stSLOT& slot : s_aSlots)
    {
        std::string strText = ini.GetString(s_pszSection, slot.pszFileKey, "", 1023);
        // The current key wins; the old one is read when the current one is absent or empty.
        if (strText.empty() && slot.pszOldKey != nullptr)
            strText = ini.GetString(s_pszSection, slot.pszOldKey, "", 1023);
        file.astrTexts[size_t(slot.nSlot)] = std::move(strText);
    }
    return EReadFile::Ok;
}

bool WriteFile(const std::string& strPath, const std::string& strSerialInfo,
               const std::array<std::vector<uint8_t>, s_nSlots>& aBytes)
{
    CIniFile ini;
    // The result is not tested, because a path with no file yet is a normal case.
    ini.Load(strPath); // a new file starts empty
    ini.SetString(s_pszSection, s_pszSerialKey, strSerialInfo);
    for (const stSLOT& slot : s_aSlots)
    {
        const std::string strHex = CommandText::Format(aBytes[size_t(slot.nSlot)], false);
        ini.SetString(s_pszSection, slot.pszFileKey, strHex);
        // Both keys get the same text, so a reader that knows just the old name finds the same
        // command.
        if (slot.pszOldKey != nullptr)
            ini.SetString(s_pszSection, slot.pszOldKey, strHex);
    }
    return ini.Save(strPath);
}

std::string NameFromPath(std::string_view strPath)
{
    const size_t nSlash = strPath.find_last_of("/\\");
    std::string_view strBase =
        nSlash == std::string_view::npos ? strPath : strPath.substr(nSlash + 1);
    // Searched after the folders are gone, so a dot in a folder name cuts nothing:
    // a.b/model.v2.ini gives model.v2.
    const size_t nDot = strBase.rfind('.');
    if (nDot != std::string_view::npos)
        strBase = strBase.substr(0, nDot);
    return std::string(strBase.substr(0, Utf8Fit(strBase, s_nNameBytes)));
}

// Gives each slot of s_aSlots a line under its current key, so the text must follow when a key in
// the table changes.
std::string SampleFileText()
{
    // A made-up projector that takes ASCII commands ended by CR and answers "ON"/"OFF".
    return "; Sample projector protocol file. Command texts are bytes in hexadecimal, or\n"
           "; single characters and SP, CR, LF, separated by blanks.\n"
           "[PROJECTOR]\n"
           "SERIAL_INFO=9600,8,1,0\n"
           "POWER_ON=50 57 52 20 4F 4E 0D\n"
           "POWER_OFF=50 57 52 20 4F 46 46 0D\n"
           "INPUT_01=49 4E 50 20 31 0D\n"
           "INPUT_02=49 4E 50 20 32 0D\n"
           "INPUT_03=49 4E 50 20 33 0D\n"
           "INPUT_04=49 4E 50 20 34 0D\n"
           "VIDEO_CUT=4D 55 54 45 20 4F 4E 0D\n"
           "VIDEO_SHOW=4D 55 54 45 20 4F 46 46 0D\n"
           "POWER_CHECK=50 57 52 3F 0D\n"
           "POWER_CHECK_ON=4F 4E\n"
           "POWER_CHECK_OFF=4F 46 46\n"
           "LAMP_CHECK=4C 41 4D 50 3F 0D\n"
           "LAMP_CHECK_TIME=4C 41 4D 50\n";
}
} // namespace ProjectorSlots
