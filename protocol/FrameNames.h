#pragma once

#include <cstdint>
#include <span>

#include "protocol/CommandTable.h"

// The frames by name, laid out from the command table: the debug traces, the traffic view, the
// captures' dissector and its generator all name a frame from here, so a command never has two
// names.
namespace FrameNames
{
// Which protocol a table row belongs to.
enum class EProto : uint8_t
{
    Controller, // FA 13 command payload checksum FB
    Agent,      // FC command payload checksum FD
};

struct stCOMMAND
{
    EProto eProto;
    uint8_t byCode; // command byte (requests) or response code (0x80 + message number)
    const char* pszName;
    // Total frame length; for frames with a declared data count the length without that data.
    uint16_t wLength;
    // Offset of the 16-bit little-endian data count added to wLength, 0 when there is none.
    uint8_t byCountAt;
};

// Every row, controller requests, controller answers and notices, then agent frames.
std::span<const stCOMMAND> All();
// The row of a code, or nullptr.
const stCOMMAND* Find(EProto eProto, uint8_t byCode);
// The name of a code, "unknown" when the table has none.
const char* Name(EProto eProto, uint8_t byCode);

// Names of the system codes of command 0x40 ("keep-alive", "apply", ...), nullptr for others.
const char* SystemCodeName(uint8_t byCode);

using stSYSCODE = CommandTable::stSYSCODE;
std::span<const stSYSCODE> SystemCodes();
} // namespace FrameNames
