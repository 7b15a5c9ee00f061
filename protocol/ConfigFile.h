#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/KordexInfo.h"

// The configuration file: a header comment line naming the controller and its firmware, then
// the register blocks as Intel HEX data records of at most 16 bytes, then the end record.
// Lines end with CR LF. Export writes the 17 blocks from the record; import parses the records
// back into a record and yields the write sequence that puts them on the controller.
namespace ConfigFile
{
// Results of reading a file.
enum : int
{
    CF_OK = 1,
    CF_EMPTY = 0,             // no text at all: nothing parsed, nothing to write
    CF_WRONG_CONTROLLER = -1, // the first line does not name the connected controller
    CF_UNREADABLE = -2,       // the file could not be opened or read
    CF_NOT_A_FILE = -3,       // a folder, a device, a pipe: only regular files are read
    CF_TOO_LARGE = -4,        // larger than any configuration file can be
    CF_NOT_CONFIG = -5,       // names no controller and holds no record: no configuration file
};
// Short English reason for a result code.
const char* ResultText(int nResult);
// No configuration file comes near this size (an export is some 45 KiB; a file that writes
// every record with the longest line ends and comments would still be far below it).
constexpr size_t s_nMaxFileBytes = 1024 * 1024;

// Reading works on pieces of at most this many characters, as a line reader with a 1,024-byte
// buffer gives them; a longer line arrives as several pieces.
constexpr size_t s_nMaxPiece = 1023;
// Reply timeout of each import write, and the pause before the apply command.
constexpr uint32_t s_dwWriteTimeoutMs = 500;
constexpr uint32_t s_dwApplyDelayMs = 1000;

// Name of the controller as UTF-8: up to 20 characters, stopping at the first 0.
std::string DeviceNameUtf8(const stKORDEXIDENT& ident);
// The HDMI board's model name as UTF-8, converted the same way.
std::string HdmiModelUtf8(const stKORDEXIDENT& ident);
// "/* X-v2.5.1100 Configuration File */" (without line end).
std::string HeaderLine(const stKORDEXIDENT& ident);
// The header line read back (line-end characters allowed): the controller's name and firmware
// version. False for any other line.
bool ParseHeader(const std::string& strLine, std::string* pName, std::array<uint8_t, 4>* pFirmware);
// The whole file text: header, empty line, the 17 blocks in file order, end record.
std::string BuildText(const stKORDEXIDENT& ident, const stKORDEXCONFIG& config);
// Writes the file text, replacing the file in one piece (a temporary file beside it is
// renamed over it). Returns 1 on success, 0 on failure (the old file is then untouched).
// Without bSync the data is not forced to the disk before the rename; a caller that writes
// many files syncs their file system once afterwards (SyncFolder).
int WriteFile(const std::string& strPath, const stKORDEXIDENT& ident, const stKORDEXCONFIG& config,
              bool bSync = true);
int WriteText(const std::string& strPath, std::string_view text, bool bSync = true);
// Forces everything written into the folder's file system to the disk. 1 on success.
int SyncFolder(const std::string& strFolder);

// One parsed Intel HEX line.
struct stHEXRECORD
{
    uint8_t byType = 0;
    uint16_t wAddress = 0;
    std::vector<uint8_t> vData;
};
// Parses one line (or piece). Returns false for a line that is to be ignored: no ':' at the
// start, too short for its count, characters that are not hex digits, trailing characters after
// the checksum, a bad checksum on a data record, an unknown type. Line-end characters and
// trailing white space are allowed.
bool ParseRecord(std::string_view line, stHEXRECORD* pRecord);

struct stCONFIGPARSE
{
    int nStored = 0;       // valid data records stored into the record
    int nIgnored = 0;      // lines and pieces that were ignored
    bool bNetwork = false; // a valid data record touched the network block 0x0020
};
// Parses a whole file text into pConfig. When pszDeviceName is given, the first line must
// contain it (plain substring test) or nothing is stored. The extended address base starts at
// 0 for every call. Returns CF_OK, CF_EMPTY, CF_WRONG_CONTROLLER (a header comment line, or
// records, of another controller) or CF_NOT_CONFIG (neither: random bytes, another kind of file).
int ParseText(std::string_view text, const char* pszDeviceName, stKORDEXCONFIG* pConfig,
              stCONFIGPARSE* pResult = nullptr);
// Reads the file and parses it as ParseText; CF_UNREADABLE when it cannot be read. Anything
// but a regular file is refused before a byte is read (CF_NOT_A_FILE: a pipe without a writer
// would never end), and so is a file above s_nMaxFileBytes (CF_TOO_LARGE).
int ReadFile(const std::string& strPath, const char* pszDeviceName, stKORDEXCONFIG* pConfig,
             stCONFIGPARSE* pResult = nullptr);

// One write of the import: register address, byte count, reply timeout.
struct stCONFIGWRITE
{
    uint16_t wAddress;
    uint16_t wCount;
    uint32_t dwTimeoutMs;
};
// The import's writes in the controller's order: the network block first when bNetwork, then
// the other register blocks, then the areas in 128- and 64-byte pieces. The apply command
// (system code 0x01) follows after s_dwApplyDelayMs.
std::vector<stCONFIGWRITE> ImportWrites(bool bNetwork);
} // namespace ConfigFile
