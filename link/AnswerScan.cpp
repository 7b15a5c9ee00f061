/*
 * Walks the receive buffer and queues one item per complete frame, which Next hands out in the
 * same order. RequestAddress reads the same four bytes of an outgoing read, so request and answer
 * can be compared.
 */
#include "link/AnswerScan.h"

#include "protocol/KordexFrame.h"
#include "protocol/KordexFunc.h"

namespace
{
uint32_t GetLe32(const uint8_t* p)
{
    // The top byte is widened first, because 0x80 << 24 does not fit an int.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
} // namespace

void CAnswerScan::Scan(const CSafeBuffer& rxBuffer)
{
    m_items.clear();
    auto lock = rxBuffer.Lock();
    const uint8_t* pHead = rxBuffer.Head();
    const size_t nSize = rxBuffer.Size();
    size_t nOffset = 0;
    while (pHead != nullptr && nOffset < nSize)
    {
        const int nLength = KordexFrame::CheckFrame(pHead + nOffset, nSize - nOffset);
        if (nLength == 0)
            break;
        // A result of 1 is a byte to skip, not a frame, so it gets no item.
        if (nLength == 1)
        {
            ++nOffset;
            continue;
        }
        const uint8_t* pFrame = pHead + nOffset;
        const uint8_t byCode = pFrame[2];
        // Other frames queue an empty item, which keeps the list in step with the frames.
        if (byCode == 0x8A && nLength >= 9)
            m_items.emplace_back(GetLe32(pFrame + 3));
        else
            m_items.emplace_back(std::nullopt);
        nOffset += static_cast<size_t>(nLength);
    }
}

std::optional<uint32_t> CAnswerScan::Next()
{
    if (m_items.empty())
        return std::nullopt;
    const std::optional<uint32_t> item = m_items.front();
    m_items.pop_front();
    return item;
}

std::optional<uint32_t> CAnswerScan::RequestAddress(int nMsg, const uint8_t* pFrame, size_t nLength)
{
    if (nMsg != KMSG_READ || pFrame == nullptr || nLength < 9)
        return std::nullopt;
    return GetLe32(pFrame + 3);
}
