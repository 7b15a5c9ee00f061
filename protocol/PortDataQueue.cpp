/*
 * Keeps variable-length records in a plain byte queue by putting a three-byte head before the data
 * of each. Append writes at the tail; FirstPort looks at the first head, and TakeFor or DropFirst
 * removes that record by the length DataBytes finds. A record whose port nobody asks for holds up
 * those behind it until DropFirst is called.
 */
#include "protocol/PortDataQueue.h"

#include <algorithm>

#include "common/SafeBuffer.h"
#include "protocol/KordexFunc.h"

namespace PortDataQueue
{
namespace
{
// The bytes of the first record's data that the queue holds (caller holds the lock).
size_t DataBytes(const CSafeBuffer& queue)
{
    // Needs at least s_nHeadBytes in the queue, or the subtraction wraps round.
    const uint8_t* pHead = queue.Head();
    return std::min<size_t>(size_t(pHead[1] | pHead[2] << 8), queue.Size() - s_nHeadBytes);
}
} // namespace

uint8_t Append(CSafeBuffer& queue, uint8_t byPort, std::span<const uint8_t> data)
{
    const uint8_t byCode = byPort == KPORT_PROJECTOR1 || byPort == KPORT_PROJECTOR2 ? byPort : 0;
    const size_t nCount = std::min<size_t>(data.size(), 0xFFFF);
    const uint8_t abyHead[s_nHeadBytes] = {byCode, static_cast<uint8_t>(nCount & 0xFF),
                                           static_cast<uint8_t>(nCount >> 8)};
    // One lock over both appends keeps a reader from seeing a head without its data.
    auto lock = queue.Lock();
    queue.Append(abyHead, s_nHeadBytes);
    queue.Append(data.data(), nCount);
    return byCode;
}

std::optional<uint8_t> FirstPort(const CSafeBuffer& queue)
{
    auto lock = queue.Lock();
    if (queue.Size() < s_nHeadBytes)
        return std::nullopt;
    return queue.Head()[0];
}

std::optional<stRECORD> TakeFor(CSafeBuffer& queue, uint8_t byPort)
{
    auto lock = queue.Lock();
    if (queue.Size() < s_nHeadBytes || queue.Head()[0] != byPort)
        return std::nullopt;
    const size_t nCount = DataBytes(queue);
    const uint8_t* pData = queue.Head() + s_nHeadBytes;
    stRECORD record{byPort, std::vector<uint8_t>(pData, pData + nCount)};
    // Removed after the copy, as pData points into the queue.
    queue.Remove(s_nHeadBytes + nCount);
    return record;
}

void DropFirst(CSafeBuffer& queue)
{
    auto lock = queue.Lock();
    if (queue.Size() >= s_nHeadBytes)
        queue.Remove(s_nHeadBytes + DataBytes(queue));
}
} // namespace PortDataQueue
