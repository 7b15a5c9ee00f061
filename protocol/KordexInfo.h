#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/RegisterTable.h"

// The device information record of one link: the controller's identity and a full copy of its
// configuration registers, laid out packed, member after member. Every field reads 0 until
// the read-all sequence has run; the record is zeroed again whenever its link closes.

#pragma pack(push, 1)

struct stHDMIINFO
{
    char16_t szModelName[20]; // HDMI board model; "TQ.220" is board type 0
};

struct stKORDEXIDENT
{
    uint8_t byAddress;          // controller address byte; non-zero = identified / ready
    char16_t szDeviceName[20];  // name, one character per received byte, 0-terminated if shorter
    uint8_t byFwVersion[4];     // major, minor, build, revision
    stHDMIINFO stHdmiInfo;
    uint8_t byIdentExtra[4];    // last four bytes of the identity answer
    int32_t nReadIndex;         // read-all table entry being read
    int32_t bReadDone;          // 1 once the read-all sequence finished
};

struct stKORDEXCONFIG
{
    uint8_t byLiveStatus[16];   // status 0x81, and the first 16 bytes of the status block
    uint8_t byReg0000[18];      // start-up, start/stop settings
    uint8_t byReg0020[29];      // controller network
    uint8_t byReg0040[9];       // screen motors
    uint8_t byReg0050[12];      // PC control, wake-on-LAN
    uint8_t byReg0060[16];      // touch LCD
    uint8_t byReg0070[15];      // controller serial ports COM1-COM5
    uint8_t byReg0080[16];      // touch LCD
    uint8_t byReg0100[86];      // sound
    uint8_t byReg0200[228];     // network managers
    uint8_t byReg0300[32];      // external protocol
    uint8_t byReg0400[112];     // HDMI matrix
    uint8_t byReg0700[30];      // projector #1 header
    uint8_t byReg0780[30];      // projector #2 header
    uint8_t bySpare[8];
    uint8_t byStatus[48];       // status block (answer 0x82)
    uint8_t byStatusTail;       // last data byte of 0x82
    uint8_t byArea3000[1024];   // projector #1 command entries
    uint8_t byArea2000[4096];   // projector and IR data
    uint8_t byArea3400[1024];   // projector #2 command entries
    uint8_t byArea1000[4096];   // projector and IR data
};

struct stKORDEXINFO
{
    stKORDEXIDENT stIdent;
    stKORDEXCONFIG stConfig;
};

#pragma pack(pop)

static_assert(sizeof(stKORDEXIDENT) == 97);
static_assert(sizeof(stKORDEXCONFIG) == 10946);

// One register block or area: its register address, byte count and offset in stKORDEXCONFIG.
struct stREGBLOCK
{
    uint16_t wAddress;
    uint16_t wCount;
    uint16_t wOffset;
};

// The thirteen register blocks and four register areas in address order (RegisterTable.cpp).
extern const stREGBLOCK g_aRegBlocks[17];
constexpr int g_nRegBlocks = 17;

// The read-all table: 54 entries of register address and byte count.
struct stREADENTRY
{
    uint16_t wAddress;
    uint16_t wCount;
};
constexpr int g_nReadAllEntries = 54;
const stREADENTRY& GetReadAllEntry(int nIndex);
// Position of an address in the read-all table, or -1.
int FindReadAllEntry(uint32_t dwAddress);

// Offset in stKORDEXCONFIG that a register address maps to, or -1 for addresses that the
// record does not hold (gaps between blocks, 0x3800 and above, 0xA000).
int RegisterOffset(uint32_t dwAddress);
// Pointer to the record place of a register address, or nullptr.
uint8_t* RegisterPtr(stKORDEXCONFIG* pConfig, uint32_t dwAddress);
const uint8_t* RegisterPtr(const stKORDEXCONFIG* pConfig, uint32_t dwAddress);
// Copies bytes into the configuration part at the place the start address maps to, cut at the
// end of the part. Returns the number of bytes stored.
int StoreRegisters(stKORDEXCONFIG* pConfig, int nCount, uint32_t dwAddress, const uint8_t* pData);
// The register blocks and areas of the flat register space (the controller model's and the
// factory settings') placed into the record layout, and back. The record's other parts are
// zero after RegistersToConfig; ConfigToRegisters leaves the registers outside the blocks as
// they are.
void RegistersToConfig(const RegisterSpace& regs, stKORDEXCONFIG& config);
void ConfigToRegisters(const stKORDEXCONFIG& config, RegisterSpace& regs);

// The identity texts (20 UTF-16 units, 0-terminated when shorter) sit at odd addresses in the
// packed record: they are copied byte-wise, never read or written through a char16_t pointer.
// Pass the member's address (&ident.szDeviceName).
constexpr int g_nIdentTextLength = 20;
std::u16string IdentText(const void* pText);
// Stores at most 20 units and zero-fills the rest.
void SetIdentText(void* pText, std::u16string_view str);
static_assert(sizeof(stKORDEXIDENT::szDeviceName) == g_nIdentTextLength * sizeof(char16_t));
static_assert(sizeof(stHDMIINFO::szModelName) == g_nIdentTextLength * sizeof(char16_t));

// Firmware version as one big-endian number (major in the top byte).
uint32_t FwVersionValue(const stKORDEXIDENT& stIdent);
