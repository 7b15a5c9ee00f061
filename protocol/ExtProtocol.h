#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/RegisterTable.h"

// The external protocol table: 32 rows of byte strings that the controller sends to other
// equipment on its own events (system power, modes, projectors, motors, schedules). A row is
// 128 bytes at 0x1000 + 128 * n: output port, baud-rate index, serial format, length and up to
// 124 data bytes filled with 0xFF; the row's trigger is one byte at 0x0300 + n.
namespace ExtProtocol
{
constexpr int s_nRows = 32;
constexpr int s_nRowsPerPage = 16;
constexpr size_t s_nRowBytes = 128;
constexpr size_t s_nDataBytes = 124;
constexpr uint16_t s_wRowBase = g_wExtRowArea;
constexpr uint16_t s_wTriggerBase = g_wExtTriggerBlock;
// A port, baud rate or trigger that is not set, and the fill behind the data.
constexpr uint8_t s_byUnset = 0xFF;
constexpr int s_nBaudRates = 14;

using RowImage = std::array<uint8_t, s_nRowBytes>;

// A coded choice: the stored code, the text the page shows and a short value name.
struct stCODE
{
    int32_t nCode;
    const char* pszText;
    const char* pszName;
};

// Output ports in list order.
std::span<const stCODE> Ports();
// The 48 triggers with a text, in number order (40..51 have none).
std::span<const stCODE> Triggers();
// Baud rates by index 0..13; data bits, stop bits and parity texts by index.
std::span<const int32_t> BaudRates();
std::span<const char* const> DataBitsTexts();
std::span<const char* const> StopBitsTexts();
std::span<const char* const> ParityTexts();

// What the page shows for a stored row: each list's choice (a code for the port, an index for
// the serial lists) or nothing, and the data as hexadecimal tokens. A row whose baud rate is
// not set shows the serial defaults 8 data bits, 1 stop bit, no parity.
struct stROWVIEW
{
    std::optional<int32_t> nPort;
    std::optional<int> nBaud;
    std::optional<int> nDataBits;
    std::optional<int> nStopBits;
    std::optional<int> nParity;
    std::string strText;
};
stROWVIEW ShowRow(std::span<const uint8_t, s_nRowBytes> row);

// What the page holds when a row is stored.
struct stROWCHOICE
{
    std::optional<int32_t> nPort;
    std::optional<int> nBaud;
    std::optional<int> nDataBits;
    std::optional<int> nStopBits;
    std::optional<int> nParity;
};
// The 128 bytes of a row. A port without a choice keeps the stored port byte (a row never set,
// or a code the list does not know); a baud rate without one is stored as not set; a serial
// list without one counts as its default (8 data bits, 1 stop bit, no parity). At most 124
// data bytes are taken; the rest of the row is 0xFF.
RowImage BuildRow(const stROWCHOICE& choice, std::span<const uint8_t> data, uint8_t byStoredPort);

// The stored port byte and the stored data bytes (as many as the row's length says; none when
// the length is more than a row holds) of a row.
uint8_t RowPort(std::span<const uint8_t> row);
std::vector<uint8_t> RowData(std::span<const uint8_t> row);

// One line for logs: port, serial settings and the data bytes of a row.
std::string DescribeRow(std::span<const uint8_t, s_nRowBytes> row);
} // namespace ExtProtocol
