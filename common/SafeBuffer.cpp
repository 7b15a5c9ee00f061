/*
 * Keeps the queued bytes in one malloc block, between a head and a tail offset. Append alone moves
 * or replaces the block; removing and clearing change only offsets. The mutex is recursive, so a
 * caller already holding Lock() can call these methods.
 */
#include "common/SafeBuffer.h"

#include <cstdlib>
#include <cstring>

CSafeBuffer::~CSafeBuffer()
{
    std::free(m_pData);
}

int CSafeBuffer::Append(const void* pData, size_t nCount)
{
    if (nCount == 0)
        return 1;
    auto lock = Lock();
    if (m_nCapacity - m_nTail < nCount)
    {
        const size_t nLive = m_nTail - m_nHead;
        // Keeps the sums below, including the rounding up, from wrapping around.
        if (nCount > SIZE_MAX - s_nGrowStep - nLive)
            return 0;
        if (m_nCapacity - nLive >= nCount)
        {
            // Room enough once the consumed head is dropped: compact in place.
            std::memmove(m_pData, m_pData + m_nHead, nLive);
        }
        else
        {
            const size_t nNeed = nLive + nCount;
            // Rounds up to whole steps: 8,388,609 bytes needed give 16,777,216.
            const size_t nNewCapacity = (nNeed + s_nGrowStep - 1) / s_nGrowStep * s_nGrowStep;
            auto* pNew = static_cast<uint8_t*>(std::malloc(nNewCapacity));
            // The old block is still untouched here, so a failed append loses no queued bytes.
            if (pNew == nullptr)
                return 0;
            if (nLive != 0)
                std::memcpy(pNew, m_pData + m_nHead, nLive);
            std::free(m_pData);
            m_pData = pNew;
            m_nCapacity = nNewCapacity;
        }
        m_nHead = 0;
        m_nTail = nLive;
    }
    std::memcpy(m_pData + m_nTail, pData, nCount);
    m_nTail += nCount;
    return 1;
}

const uint8_t* CSafeBuffer::Head() const
{
    auto lock = Lock();
    return m_nTail == m_nHead ? nullptr : m_pData + m_nHead;
}

size_t CSafeBuffer::Size() const
{
    auto lock = Lock();
    return m_nTail - m_nHead;
}

void CSafeBuffer::Remove(size_t nCount)
{
    auto lock = Lock();
    const size_t nLive = m_nTail - m_nHead;
    // Emptying the queue resets both offsets, which frees the whole block for appending without a
    // move.
    if (nCount >= nLive)
        m_nHead = m_nTail = 0;
    else
        m_nHead += nCount;
}

void CSafeBuffer::Clear()
{
    auto lock = Lock();
    m_nHead = m_nTail = 0;
}

size_t CSafeBuffer::Capacity() const
{
    auto lock = Lock();
    return m_nCapacity;
}
