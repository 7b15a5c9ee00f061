#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/RegisterTable.h"

// The projectors' command slots, settings blocks and protocol files, without any window: the
// pages, the simulator and the tests share them.
namespace ProjectorSlots
{
constexpr size_t s_nSlotBytes = g_nProjectorSlotBytes;
constexpr size_t s_nDataBytes = 61; // bytes a slot holds after its three head bytes
constexpr size_t s_nNameBytes = 19; // name bytes before the terminating NUL
constexpr int s_nSlots = 16;

// One used slot: its place, its field name part, its protocol file key (and the key older
// files used), whether it has a send count and interval, and the code of its test command.
struct stSLOT
{
    int nSlot;
    const char* pszName;
    const char* pszFileKey;
    const char* pszOldKey; // nullptr when none
    bool bRepeat;
    uint8_t byTestCode; // 0 when the slot is a reply pattern
};
// Slots 0..10, 12 and 13 in slot order.
std::span<const stSLOT> Slots();
const stSLOT* SlotAt(int nSlot);

uint16_t HeaderAddress(int nProjector);          // 0x700 or 0x780
uint16_t SlotAddress(int nProjector, int nSlot); // 0x3000 or 0x3400 + 64 * slot
// Learned infrared code of function 1..8 for output 0..3.
uint16_t IrCodeAddress(int nFunction, int nOutput);
// A read of the infrared codes or of either projector's command entries (the areas from the
// first infrared code up): what the projector pages show.
bool IsProjectorDataAddress(uint32_t dwAddress);
const char* IrFunctionName(int nFunction);
uint8_t IrTestCode(int nFunction);

// The 64-byte image of a slot: reserved 0, count and interval (slots with a repeat only),
// length, the bytes and zeros. At most s_nDataBytes bytes are taken.
std::array<uint8_t, s_nSlotBytes> SlotImage(const stSLOT& slot, int nCount, int nInterval,
                                            std::span<const uint8_t> bytes);
// The data bytes of a stored slot image (its length clamped to what a slot holds).
std::vector<uint8_t> SlotBytes(std::span<const uint8_t> image);
// A stored slot image with other data bytes: its count and interval stay.
std::array<uint8_t, s_nSlotBytes> WithBytes(const stSLOT& slot, std::span<const uint8_t> image,
                                            std::span<const uint8_t> bytes);

// --- serial parameters as the protocol file writes them: "9600,8,1,0" ---
constexpr uint32_t s_adwBaud[] = {600,   1200,  2400,  4800,  9600,   14400,  19200,
                                  28800, 38400, 56000, 57600, 115200, 128000, 256000};
constexpr const char* s_apszStopBits[] = {"1", "0.5", "2", "1.5"};

// Indexes into the baud table, data bits (8, 9), stop bits and parity; nothing where the file
// named no entry.
struct stSERIALINFO
{
    std::optional<int> nBaud;
    std::optional<int> nDataBits;
    std::optional<int> nStopBits;
    std::optional<int> nParity;
};
// Fewer than four fields give no entries at all; a field that matches no entry gives none.
stSERIALINFO ParseSerialInfo(std::string_view strText);
std::string FormatSerialInfo(int nBaud, int nDataBits, int nStopBits, int nParity);

// --- the protocol file: section "PROJECTOR" ---
struct stPROTOCOLFILE
{
    stSERIALINFO serial;
    std::array<std::string, s_nSlots> astrTexts; // command text per slot, as the file has it
};
constexpr const char* s_pszSection = "PROJECTOR";
constexpr const char* s_pszSerialKey = "SERIAL_INFO";
enum class EReadFile : uint8_t
{
    Ok,
    CannotRead,  // the file cannot be opened or read
    NotProtocol, // no section "PROJECTOR" holding SERIAL_INFO or a command key
};
// Reads a protocol file. A file is one when its section "PROJECTOR" holds at least one of the
// protocol's keys; any other file (a random binary, another program's settings) is refused and
// file is left as it was. Missing keys read as empty, serial parameters as "9600,8,1,0"; an
// empty new key falls back to its older key.
EReadFile ReadFile(const std::string& strPath, stPROTOCOLFILE& file);
// Writes the serial parameters and every slot's bytes in hexadecimal (so the file reads back
// whatever the display mode), the older keys repeating theirs; other content of an existing
// file is kept. False when it cannot be written.
bool WriteFile(const std::string& strPath, const std::string& strSerialInfo,
               const std::array<std::vector<uint8_t>, s_nSlots>& aBytes);
// The projector name a file gives: its base name (after the last '/' or '\\', before the last
// '.'), cut to s_nNameBytes bytes on a UTF-8 character boundary.
std::string NameFromPath(std::string_view strPath);
// The sample protocol file the utility puts into an empty protocol folder.
std::string SampleFileText();
} // namespace ProjectorSlots
