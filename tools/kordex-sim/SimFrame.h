#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Cutting the controller's byte streams into frames: requests from the utility (FA 13 command
// ... checksum FB, KordexFrame) and the agents' frames (FC command ... checksum FD, LumorFrame)
// on the same stream.
namespace SimFrame
{
// What a stream scan found at the head of a buffer.
enum : int
{
    SCAN_MORE = 0,    // a frame has begun and needs more bytes
    SCAN_DISCARD = 1, // the first byte belongs to no frame
    SCAN_REQUEST = 2, // a complete controller request
    SCAN_AGENT = 3,   // a complete agent frame
};
struct stSCAN
{
    int nKind = SCAN_MORE;
    size_t nLength = 0;
};
// Looks at the head of a buffer: controller requests always, agent frames when bAgent is set.
stSCAN Scan(const uint8_t* pBytes, size_t nCount, bool bAgent);

// Cuts every complete frame out of a byte stream and hands it on (agent flag, bytes, length);
// garbage is skipped byte by byte. With bStale the frame at the head that still waits for
// bytes is given up one byte at a time too, so that a truncated frame cannot hold back what
// follows it. Returns the number of bytes consumed from the front; counts skipped bytes.
using OnFrame = std::function<void(bool, const uint8_t*, size_t)>;
size_t Cut(const uint8_t* pBytes, size_t nCount, bool bAgent, bool bStale, const OnFrame& fnFrame,
           uint64_t* pnDiscarded = nullptr);
} // namespace SimFrame
