#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/firmware/Stm32Fw.h"
#include "tools/fleet/CtlConnection.h"
#include "tools/kordexctl/CtlArgs.h"

// The commands of kordexctl. Each returns the exit status (0 = success) and, on failure, a
// one-line reason in *pError.
namespace CtlCommands
{
int Info(const stCTLCONTEXT& ctx, std::string* pError);
// info --json: name, link, firmware, HDMI model, firmware-only.
std::string InfoJson(const std::string& strLink, const stKORDEXIDENT& ident, bool bFirmwareOnly);
int Export(const stCTLCONTEXT& ctx, const std::string& strFile, std::string* pError);
int Import(const stCTLCONTEXT& ctx, const std::string& strFile, bool bNetwork, std::string* pError);
// firmware: always uploads, uploads only when the versions differ, or only tells whether it
// would.
enum eFWMODE
{
    FW_ALWAYS,
    FW_IF_DIFFERENT,
    FW_CHECK,
};
int Firmware(const stCTLCONTEXT& ctx, const std::string& strPackage, eFWMODE eMode,
             std::string* pError);
int Clock(const stCTLCONTEXT& ctx, bool bSetNow, std::string* pError);
int Read(const stCTLCONTEXT& ctx, const std::string& strAddress, const std::string& strCount,
         std::string* pError);
int Write(const stCTLCONTEXT& ctx, const std::string& strAddress, const std::string& strBytes,
          std::string* pError);

// Uploads an image over an open connection and waits for the controller's result; closes the
// connection when the controller took the image.
int Upload(CCtlConnection& conn, const CSTM32Fw& fw, const stCTLCONTEXT& ctx, std::string* pError);

// Connects, reads the whole configuration and reads it a second time to confirm it (as export
// does). nOpenResult gets the connection's result code. 0 on success.
int ReadConfirmed(const stCTLCONTEXT& ctx, stKORDEXIDENT* pIdent, stKORDEXCONFIG* pConfig,
                  int* pnOpenResult, std::string* pError);
// Connects and writes the configuration file; shared by export and the fleet backup.
// nOpenResult gets the connection's result code.
// Without bSync the file is not forced to the disk (the caller syncs many files at once).
int ExportTo(const stCTLCONTEXT& ctx, const std::string& strFile, int* pnOpenResult,
             std::string* pError, bool bSync = true);

// The folder firmware packages are extracted into: the data folder shared with the utility
// (DataPaths::UserDataFolder); empty when none can be determined.
std::string DataFolder();

// Input forms: a register address in hex ("0x20" or "20"), a count (decimal or 0x hex), and
// bytes in hex with optional separators (space, ':', ',', '-').
bool ParseAddress(const std::string& str, uint32_t* pdwAddress);
bool ParseCount(const std::string& str, uint32_t* pdwCount);
bool ParseHexBytes(const std::string& str, std::vector<uint8_t>* pvBytes);
// Lines of a hex dump: "0020: C0 A8 ...  |..|", 16 bytes a line, labelled from dwAddress.
std::string HexDump(uint32_t dwAddress, const uint8_t* pBytes, size_t nCount);
} // namespace CtlCommands
