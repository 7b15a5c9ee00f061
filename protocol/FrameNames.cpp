/*
 * Unfolds the command table into one flat list of frames at compile time and answers lookups from
 * it. MakeRows gives a command row an answer entry and, if it has a request, a request entry;
 * agent rows come last. Find scans that list and Name builds on it. The list is constant, so
 * pointers and spans into it stay valid for the whole run.
 */
#include "protocol/FrameNames.h"

#include <array>

#include "protocol/CommandTable.h"

namespace FrameNames
{
namespace
{
// Has to agree with what MakeRows fills in. Too small a count would index past the array, which
// constant evaluation rejects; too large a one would leave blank entries at the end.
constexpr size_t CountRows()
{
    size_t n = std::size(CommandTable::g_aAgentRows);
    for (const CommandTable::stCOMMANDROW& row : CommandTable::g_aRows)
        n += row.bRequest ? 2 : 1;
    return n;
}
using Rows = std::array<stCOMMAND, CountRows()>;

// The command table laid out by frame: the requests by command byte, then the answers and
// reports by code, then the agent's frames.
constexpr Rows MakeRows()
{
    Rows aRows{};
    size_t n = 0;
    // Looping over the codes on the outside sorts the entries by code. Rows that share a code keep
    // their table order, and Find returns the first.
    for (int nCode = 0; nCode < 256; ++nCode)
        for (const CommandTable::stCOMMANDROW& row : CommandTable::g_aRows)
            if (row.bRequest && row.byRequest == nCode)
                aRows[n++] = {EProto::Controller, row.byRequest, row.pszName, row.request.wLength,
                              row.request.byCountAt};
    for (int nCode = 0; nCode < 256; ++nCode)
        for (const CommandTable::stCOMMANDROW& row : CommandTable::g_aRows)
            if (CommandTable::AnswerCode(row.nMsg) == nCode)
                aRows[n++] = {EProto::Controller, static_cast<uint8_t>(nCode), row.pszAnswerName,
                              row.answer.wLength, row.answer.byCountAt};
    for (const CommandTable::stAGENTROW& row : CommandTable::g_aAgentRows)
        aRows[n++] = {EProto::Agent, row.byCode, row.pszName, row.wLength, 0};
    return aRows;
}
constexpr Rows s_aCommands = MakeRows();
} // namespace

std::span<const stCOMMAND> All()
{
    return s_aCommands;
}

const stCOMMAND* Find(EProto eProto, uint8_t byCode)
{
    for (const stCOMMAND& command : s_aCommands)
        if (command.eProto == eProto && command.byCode == byCode)
            return &command;
    return nullptr;
}

const char* Name(EProto eProto, uint8_t byCode)
{
    const stCOMMAND* pCommand = Find(eProto, byCode);
    return pCommand != nullptr ? pCommand->pszName : "unknown";
}

const char* SystemCodeName(uint8_t byCode)
{
    for (const CommandTable::stSYSCODE& code : CommandTable::g_aSystemCodes)
        if (code.byCode == byCode)
            return code.pszName;
    return nullptr;
}

std::span<const stSYSCODE> SystemCodes()
{
    return CommandTable::g_aSystemCodes;
}
} // namespace FrameNames
