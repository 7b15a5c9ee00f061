#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

// A lock-guarded byte queue: receive buffers, send queues and the port-data queue.
//
// Bytes are appended at the tail and taken from the head. Removing from the head only moves a
// read offset, so discarding garbage one byte at a time stays linear; the live bytes are moved
// to the front only when the tail runs out of room. Storage grows in whole steps of 8 MiB and
// never shrinks; it is allocated uninitialised, so pages are touched only when bytes land there.
//
// Every operation takes the buffer's lock. A caller that parses in place through Head() holds
// Lock() for as long as it uses the pointer, so that no append can move the storage under it.
class CSafeBuffer
{
public:
    static constexpr size_t s_nGrowStep = 8u * 1024u * 1024u;

    CSafeBuffer() = default;
    ~CSafeBuffer();
    CSafeBuffer(const CSafeBuffer&) = delete;
    CSafeBuffer& operator=(const CSafeBuffer&) = delete;

    // Appends nCount bytes at the tail; returns 0 only when memory runs out.
    int Append(const void* pData, size_t nCount);
    // First byte of the queue, or nullptr when empty; valid while the caller holds Lock().
    const uint8_t* Head() const;
    size_t Size() const;
    // Removes up to nCount bytes from the head.
    void Remove(size_t nCount);
    void Clear();
    // Bytes of storage reserved (for tests and benchmarks).
    size_t Capacity() const;

    std::unique_lock<std::recursive_mutex> Lock() const
    {
        return std::unique_lock<std::recursive_mutex>(m_mtx);
    }

private:
    mutable std::recursive_mutex m_mtx;
    uint8_t* m_pData = nullptr;
    size_t m_nCapacity = 0;
    size_t m_nHead = 0;
    size_t m_nTail = 0;
};
