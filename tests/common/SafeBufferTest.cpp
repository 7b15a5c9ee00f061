#include "common/SafeBuffer.h"

#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
std::vector<uint8_t> Counting(size_t nCount, size_t nFirst = 0)
{
    std::vector<uint8_t> v(nCount);
    for (size_t i = 0; i < nCount; ++i)
        v[i] = static_cast<uint8_t>(nFirst + i);
    return v;
}

std::vector<uint8_t> Contents(const CSafeBuffer& buf)
{
    auto lock = buf.Lock();
    const uint8_t* p = buf.Head();
    return p == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(p, p + buf.Size());
}

TEST(CSafeBuffer, QueueOperations)
{
    CSafeBuffer buf;
    EXPECT_EQ(buf.Head(), nullptr);
    EXPECT_EQ(buf.Size(), 0u);
    EXPECT_EQ(buf.Capacity(), 0u);

    const auto v = Counting(10);
    EXPECT_EQ(buf.Append(v.data(), 10), 1);
    EXPECT_EQ(buf.Append(nullptr, 0), 1);
    EXPECT_EQ(Contents(buf), v);

    buf.Remove(3);
    EXPECT_EQ(Contents(buf), Counting(7, 3));
    buf.Remove(0);
    EXPECT_EQ(buf.Size(), 7u);
    buf.Remove(100); // more than there is empties the queue
    EXPECT_EQ(buf.Size(), 0u);
    EXPECT_EQ(buf.Head(), nullptr);

    buf.Append(v.data(), 10);
    buf.Clear();
    EXPECT_EQ(buf.Size(), 0u);
    // Storage is kept for the next bytes.
    EXPECT_EQ(buf.Capacity(), CSafeBuffer::s_nGrowStep);
}

TEST(CSafeBuffer, RemovingFromTheHeadMovesNoBytes)
{
    CSafeBuffer buf;
    const auto v = Counting(4096);
    buf.Append(v.data(), v.size());
    auto lock = buf.Lock();
    const uint8_t* pFirst = buf.Head();
    // Discarding garbage one byte at a time only advances the head: no byte is moved, so the
    // cost per byte does not depend on how much is queued behind it.
    for (size_t i = 1; i < v.size(); ++i)
    {
        buf.Remove(1);
        ASSERT_EQ(buf.Head(), pFirst + i);
        ASSERT_EQ(*buf.Head(), static_cast<uint8_t>(i));
    }
}

TEST(CSafeBuffer, GrowsInWholeStepsAndCompactsBeforeGrowing)
{
    const size_t nStep = CSafeBuffer::s_nGrowStep;
    CSafeBuffer buf;
    const auto vBig = Counting(nStep - 16);
    buf.Append(vBig.data(), vBig.size());
    EXPECT_EQ(buf.Capacity(), nStep);

    // The consumed head makes room: the live bytes move to the front instead of growing.
    buf.Remove(100);
    const auto vTail = Counting(50, 7);
    buf.Append(vTail.data(), vTail.size());
    EXPECT_EQ(buf.Capacity(), nStep);
    EXPECT_EQ(buf.Size(), vBig.size() - 100 + 50);
    {
        auto lock = buf.Lock();
        EXPECT_EQ(buf.Head()[0], vBig[100]);
        EXPECT_EQ(buf.Head()[vBig.size() - 101], vBig.back());
        EXPECT_EQ(buf.Head()[buf.Size() - 1], vTail.back());
    }

    // No room even after compacting: one more step, contents kept in order.
    const auto vMore = Counting(nStep / 2, 3);
    buf.Append(vMore.data(), vMore.size());
    EXPECT_EQ(buf.Capacity(), 2 * nStep);
    EXPECT_EQ(buf.Size(), vBig.size() - 100 + 50 + vMore.size());
    {
        auto lock = buf.Lock();
        EXPECT_EQ(buf.Head()[0], vBig[100]);
        EXPECT_EQ(buf.Head()[buf.Size() - 1], vMore.back());
    }

    // It never shrinks.
    buf.Clear();
    EXPECT_EQ(buf.Capacity(), 2 * nStep);
}

TEST(CSafeBuffer, ImpossibleSizesFailWithoutDamage)
{
    CSafeBuffer buf;
    const auto v = Counting(8);
    buf.Append(v.data(), v.size());
    EXPECT_EQ(buf.Append(v.data(), SIZE_MAX), 0);
    EXPECT_EQ(buf.Append(v.data(), SIZE_MAX - 8), 0);
    EXPECT_EQ(Contents(buf), v);
}

size_t ResidentBytes()
{
    long nPages = 0;
    long nResident = 0;
    FILE* pFile = std::fopen("/proc/self/statm", "r");
    if (pFile == nullptr)
        return 0;
    if (std::fscanf(pFile, "%ld %ld", &nPages, &nResident) != 2)
        nResident = 0;
    std::fclose(pFile);
    return static_cast<size_t>(nResident) * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

TEST(CSafeBuffer, StorageIsNotTouchedBeforeItIsUsed)
{
    // Each link keeps several of these queues; a whole step of 8 MiB written at allocation
    // would make every idle queue cost that much memory.
    std::vector<CSafeBuffer> vBuffers(4);
    const size_t nBefore = ResidentBytes();
    if (nBefore == 0)
        GTEST_SKIP() << "no /proc/self/statm";
    const uint8_t by = 0x42;
    for (auto& buf : vBuffers)
        buf.Append(&by, 1);
    const size_t nAfter = ResidentBytes();
    EXPECT_EQ(vBuffers[0].Capacity(), CSafeBuffer::s_nGrowStep);
    // Four steps reserved: 32 MiB. Touching them would show in full.
    EXPECT_LT(nAfter, nBefore + 4 * 1024 * 1024) << "resident before " << nBefore;
}

TEST(CSafeBuffer, ProducerAndConsumerThreads)
{
    // A receive thread appends while the parsing thread takes bytes from the head.
    CSafeBuffer buf;
    constexpr size_t nTotal = 200000;
    std::thread producer(
        [&]
        {
            for (size_t nSent = 0; nSent < nTotal;)
            {
                const size_t nChunk = std::min<size_t>(1 + nSent % 37, nTotal - nSent);
                const auto v = Counting(nChunk, nSent);
                buf.Append(v.data(), v.size());
                nSent += nChunk;
            }
        });
    size_t nReceived = 0;
    bool bInOrder = true;
    while (nReceived < nTotal)
    {
        auto lock = buf.Lock();
        const size_t nSize = buf.Size();
        if (nSize == 0)
        {
            lock.unlock();
            std::this_thread::yield();
            continue;
        }
        const uint8_t* p = buf.Head();
        for (size_t i = 0; i < nSize; ++i)
            bInOrder = bInOrder && p[i] == static_cast<uint8_t>(nReceived + i);
        buf.Remove(nSize);
        nReceived += nSize;
    }
    producer.join();
    EXPECT_TRUE(bInOrder);
    EXPECT_EQ(nReceived, nTotal);
}
} // namespace
