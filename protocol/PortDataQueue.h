#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class CSafeBuffer;

// The queue of bytes the controller passed on from its serial ports (a projector's reply): one
// record per answer, its port code (0 for a port the utility does not follow) and its length
// (two bytes, low first), then the bytes. The receiving thread appends; the interface thread
// hands each record to the page of its port.
namespace PortDataQueue
{
constexpr size_t s_nHeadBytes = 3;

struct stRECORD
{
    uint8_t byPort = 0;
    std::vector<uint8_t> vData;
};

// Appends one record; a port other than the two projector ports is queued as 0. Returns the
// port code queued.
uint8_t Append(CSafeBuffer& queue, uint8_t byPort, std::span<const uint8_t> data);
// The port of the first record, or nothing while the queue holds no record head.
std::optional<uint8_t> FirstPort(const CSafeBuffer& queue);
// Takes the first record when it came from byPort; a record cut short gives what arrived.
std::optional<stRECORD> TakeFor(CSafeBuffer& queue, uint8_t byPort);
// Drops the first record (nobody took it).
void DropFirst(CSafeBuffer& queue);
} // namespace PortDataQueue
