#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "common/SafeBuffer.h"

// Register reads are answered with the address they asked for. (A firmware chunk's answer
// carries the next offset the controller wants, which differs from the chunk's own offset, so
// firmware chunks are matched by message number.) Answer
// matching by message number alone would take a late or duplicated answer to the previous read
// for the answer to the read in flight, drop that read from the queue, and, should its own
// answer then be lost, stall the read-all sequence with nothing left to time out.
//
// The receiving thread scans the receive buffer just before the dispatcher runs over it and
// lists, for every complete frame in order, the address its answer carries (none for other
// answers); the link's answer matching takes one item per frame.
class CAnswerScan
{
public:
    // Lists the frames of the buffer (the caller holds its lock until the dispatcher ran).
    void Scan(const CSafeBuffer& rxBuffer);
    // The item of the next frame; empty when it carries no address or the list ran out.
    std::optional<uint32_t> Next();
    void Clear() { m_items.clear(); }

    // The address a request asks about, for the requests whose answer repeats it.
    static std::optional<uint32_t> RequestAddress(int nMsg, const uint8_t* pFrame, size_t nLength);

private:
    std::deque<std::optional<uint32_t>> m_items;
};
