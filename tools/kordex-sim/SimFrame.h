#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Framing on the controller's side of the link: requests from the utility (FA 13 command ...
// checksum FB) and the agent's frames (FC command ... checksum FD) on the same byte stream.
namespace SimFrame
{
constexpr uint8_t s_byAgentStart = 0xFC;
constexpr uint8_t s_byAgentEnd = 0xFD;

// Total length of a request by its command byte, 0 for commands the controller does not know.
// For the block commands 0x0B and 0x0E this is the length without the declared data.
int RequestLength(uint8_t byCommand);
// Request check on the head of a receive buffer: 0 = more bytes needed, 1 = discard the first
// byte, otherwise the total length of one complete valid request.
int CheckRequest(const uint8_t* pBytes, size_t nCount);

// Length of an agent frame the controller accepts (search 0x10, poll 0x11, shutdown notice
// 0x12), 0 for any other command.
int AgentLength(uint8_t byCommand);
// The same three-way check for agent frames.
int CheckAgent(const uint8_t* pBytes, size_t nCount);
// An agent frame: FC, command, payload, 7-bit checksum of command and payload, FD.
std::vector<uint8_t> BuildAgent(uint8_t byCommand, const std::vector<uint8_t>& vPayload);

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
