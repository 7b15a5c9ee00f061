#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/firmware/Stm32Fw.h"

// The firmware package: a ZIP archive whose first entry is the controller's firmware image.
// Every entry is extracted into the data folder; the first one must carry "ORVENT.KORDEX" in
// its name, is loaded into the image holder and deleted again. Entries are written under
// temporary names and moved into place only once the whole package checked out, so a package
// that fails leaves the data folder as it was. The settings files of the agent and of the
// utility are never replaced by a package.
namespace FwPackage
{
enum : int
{
    FWP_OK = 1,
    FWP_OPEN = 0,       // not a readable archive, or a corrupt one
    FWP_NO_ENTRY = -1,  // the archive holds no file
    FWP_NAME = -2,      // the first entry is not a firmware image for this controller
    FWP_EMPTY = -3,     // the first entry is empty or unreadable
    FWP_HOSTILE = -4,   // an entry name would leave the data folder; nothing was extracted
    FWP_TOO_LARGE = -5, // the entries together exceed the extraction limit
    FWP_WRITE = -6,     // the data folder could not take an entry
};

// Name that every firmware image of this controller carries.
constexpr const char* s_pszImageTag = "ORVENT.KORDEX";
// Limits of what one package may put into the data folder.
constexpr uint64_t s_nMaxTotalBytes = 64ull * 1024 * 1024;
constexpr int s_nMaxEntries = 4096;
// Block size of the upload; the block count is the progress range.
constexpr uint32_t s_dwBlockSize = 256;

// The name an entry is extracted under, relative to the data folder, with '/' between folders:
// a drive prefix, leading slashes and everything up to the last parent-folder step are removed.
// Returns false for names that still could leave the folder or that the system cannot hold
// safely: empty, a ".." step, a ':' anywhere, control characters, device names (CON, NUL,
// COM1, ...).
bool EntryTarget(std::string_view entryName, std::string* pTarget);

// Files of the data folder a package may not replace: the agent's and the utility's settings
// (the agent's settings name the program its tray starts). Compared without regard to case.
bool IsProtectedTarget(std::string_view target);

// Short English reason for a result code.
const char* ResultText(int nResult);

struct stFWPACKAGE
{
    int nResult = FWP_OPEN;
    uint32_t dwBlocks = 0;               // image size / 256, rounded up
    std::vector<std::string> vExtracted; // full paths of the extracted files, in archive order
    std::string strImageName;            // the first entry's name inside the data folder
    std::vector<std::string> vRefused;   // entries not extracted (protected settings files)
};

// Extracts the package into strDataFolder (created when missing), tests the first entry, loads
// it into fw with its version and deletes it. On any failure fw is empty and the data folder
// holds what it held before (folders this call created are removed again).
stFWPACKAGE Load(const std::string& strPackage, const std::string& strDataFolder, CSTM32Fw& fw);

// Firmware 2.3.0.1 changed the layout of the settings: an update from below it to it or above,
// or back, resets the controller's settings to their defaults.
constexpr uint32_t s_dwDataResetVersion = 0x02030001;
inline bool CrossesDataReset(uint32_t dwRunning, uint32_t dwImage)
{
    return (dwRunning < s_dwDataResetVersion) != (dwImage < s_dwDataResetVersion);
}

// Block count of an image size.
inline uint32_t BlockCount(uint32_t dwSize)
{
    return dwSize / s_dwBlockSize + (dwSize % s_dwBlockSize != 0 ? 1 : 0);
}
} // namespace FwPackage
