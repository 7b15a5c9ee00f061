/*
 * Holds the table of commands and the table of system codes, with linear lookups over both.
 * Callers get spans of, or pointers into, constant arrays, so the results stay valid for the whole
 * run and may be stored, as FrameDecode does with the row it finds. A missing code is reported as
 * nullptr by Find and SystemCodeName, and as "unknown" by Name.
 */
#include "protocol/FrameNames.h"

namespace FrameNames
{
namespace
{
// Short forms that keep each table row on one line.
constexpr EProto C = EProto::Controller;
constexpr EProto A = EProto::Agent;

// Answers carry the request's name with "answer"; the controller's own reports have their own.
constexpr stCOMMAND s_aCommands[] = {
    {C, 0x0A, "read block", 11, 0},
    {C, 0x0B, "write block", 11, 7},
    {C, 0x0E, "firmware data", 11, 7},
    {C, 0x0F, "firmware end", 9, 0},
    {C, 0x40, "system", 6, 0},
    {C, 0x42, "status request", 5, 0},
    {C, 0x45, "identity request", 5, 0},
    {C, 0x4C, "clock request", 5, 0},
    {C, 0x4D, "set clock", 12, 0},
    {C, 0x50, "connect", 6, 0},
    {C, 0x51, "system power", 7, 0},
    {C, 0x52, "screen motor", 7, 0},
    {C, 0x55, "projector command", 7, 0},
    {C, 0x56, "mode select", 7, 0},
    {C, 0x57, "audio level", 8, 0},
    {C, 0x5F, "saver preview", 6, 0},
    {C, 0x60, "ir learning", 7, 0},
    {C, 0x61, "external protocol test", 6, 0},
    {C, 0x6A, "hdmi route", 7, 0},
    {C, 0x80, "system answer", 6, 0},
    {C, 0x81, "status report", 21, 0},
    {C, 0x82, "status answer", 54, 0},
    {C, 0x83, "audio status report", 13, 0},
    {C, 0x84, "status byte report", 6, 0},
    {C, 0x85, "identity answer", 53, 0},
    {C, 0x8A, "read block answer", 11, 7},
    {C, 0x8B, "write block answer", 6, 0},
    {C, 0x8C, "clock answer", 12, 0},
    {C, 0x8D, "set clock answer", 12, 0},
    {C, 0x8E, "firmware data answer", 11, 0},
    {C, 0x8F, "firmware end answer", 6, 0},
    {C, 0x90, "connect answer", 6, 0},
    {C, 0x91, "system power answer", 7, 0},
    {C, 0x92, "screen motor answer", 7, 0},
    {C, 0x95, "projector command answer", 7, 0},
    {C, 0x96, "mode select answer", 7, 0},
    {C, 0x97, "audio level answer", 8, 0},
    {C, 0x98, "notice 98", 6, 0},
    {C, 0x9A, "notice 9A", 7, 0},
    {C, 0x9B, "notice 9B", 7, 0},
    {C, 0x9E, "notice 9E", 10, 0},
    {C, 0x9F, "saver preview answer", 6, 0},
    {C, 0xA0, "ir notice", 7, 0},
    {C, 0xA1, "external protocol test answer", 5, 0},
    {C, 0xA2, "notice A2", 5, 0},
    {C, 0xA3, "notice A3", 5, 0},
    {C, 0xA8, "notice A8", 5, 0},
    {C, 0xA9, "notice A9", 5, 0},
    {C, 0xAA, "hdmi route answer", 5, 0},
    {C, 0xAE, "notice AE", 5, 0},
    {C, 0xAF, "notice AF", 5, 0},
    {C, 0xB0, "port data", 9, 5},
    {A, 0x10, "agent search", 4, 0},
    {A, 0x50, "agent search reply", 18, 0},
    {A, 0x11, "agent poll", 10, 0},
    {A, 0x51, "agent poll reply", 5, 0},
    {A, 0x12, "agent shutdown notice", 5, 0},
};

// These are payload values of command 0x40, not command bytes, so they have a table of their own
// and Find does not see them.
constexpr stSYSCODE s_aSystemCodes[] = {
    {0x00, "keep-alive"},
    {0x01, "apply"},
    {0x02, "factory shipment"},
    {0x03, "factory reset"},
    {0x04, "clear user factory data"},
    {0x05, "save user factory data"},
    {0x13, "hdmi chip reset"},
};
} // namespace

std::span<const stCOMMAND> All()
{
    return s_aCommands;
}

// The protocol is part of the key because codes overlap: 0x50 is "connect" from a controller row
// and "agent search reply" from an agent row. The first match wins, so each pair of protocol and
// code should appear once.
const stCOMMAND* Find(EProto eProto, uint8_t byCode)
{
    for (const stCOMMAND& command : s_aCommands)
        if (command.eProto == eProto && command.byCode == byCode)
            return &command;
    return nullptr;
}

// Gives printable text for any code; use Find where an unknown command must be told apart.
const char* Name(EProto eProto, uint8_t byCode)
{
    const stCOMMAND* pCommand = Find(eProto, byCode);
    return pCommand != nullptr ? pCommand->pszName : "unknown";
}

// The caller must handle nullptr, for instance by printing the number as FrameDecode does.
const char* SystemCodeName(uint8_t byCode)
{
    for (const stSYSCODE& code : s_aSystemCodes)
        if (code.byCode == byCode)
            return code.pszName;
    return nullptr;
}

std::span<const stSYSCODE> SystemCodes()
{
    return s_aSystemCodes;
}
} // namespace FrameNames
