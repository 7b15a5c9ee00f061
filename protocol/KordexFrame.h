#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The controller's frame: FA, address, command, payload, 7-bit checksum, FB.
namespace KordexFrame
{
constexpr uint8_t s_byStart = 0xFA;
constexpr uint8_t s_byEnd = 0xFB;
constexpr uint8_t s_byAddress = 0x13;
constexpr int s_nOverhead = 5;
// The write-block builder's buffer: one write frame carries at most this many data bytes.
constexpr int s_nMaxWriteData = 8189;

// Checksum of a frame of nLength bytes: the 8-bit sum of offsets 1..nLength-3, low 7 bits.
uint8_t GetChecksum(int nLength, const uint8_t* pFrame);
// Completes a frame whose command and payload are filled: start, address, checksum, end.
uint8_t* MakeFrame(uint8_t* pFrame, int nLength, uint8_t byAddress = s_byAddress);
// Fixed total length of a response code, 0 for codes that are not valid responses. For 0x8A
// and 0xB0 this is the length without the declared data.
int ResponseLength(uint8_t byCode);
// Frame check on the head of a receive buffer: 0 = more bytes needed, 1 = discard the first
// byte, otherwise the total length of one complete valid frame.
int CheckFrame(const uint8_t* pBytes, size_t nCount);

// The controller's side: total length of a request by its command byte, 0 for commands the
// controller does not know. For the block commands 0x0B and 0x0E this is the length without the
// declared data.
int RequestLength(uint8_t byCommand);
// The same check for requests: 0 = more bytes needed, 1 = discard the first byte, otherwise
// the total length of one complete valid request.
int CheckRequest(const uint8_t* pBytes, size_t nCount);

// The one walk over a receive buffer: skips what cannot start a frame, one byte at a time, and
// returns how many bytes were skipped; *pnLength is then the length of the complete valid frame
// that follows, or 0 when more bytes are needed.
size_t NextFrame(const uint8_t* pBytes, size_t nCount, int* pnLength);
// The register address a read answer carries, and the one a read request asks for (a read is
// answered with the address it asked for); none for other frames.
std::optional<uint32_t> ReadAnswerAddress(const uint8_t* pFrame, size_t nLength);
std::optional<uint32_t> ReadRequestAddress(const uint8_t* pFrame, size_t nLength);

// Builds a whole frame from command and payload (simulator, tools, tests).
std::vector<uint8_t> Build(uint8_t byCommand, const std::vector<uint8_t>& vPayload,
                           uint8_t byAddress = s_byAddress);
// The request of a message number, and the controller's answer to it (command bytes from the
// command table).
std::vector<uint8_t> BuildRequest(int nMsg, const std::vector<uint8_t>& vPayload,
                                  uint8_t byAddress = s_byAddress);
std::vector<uint8_t> BuildAnswer(int nMsg, const std::vector<uint8_t>& vPayload);
// The frames the links send on their own: connect (or disconnect) and the keep-alive poll,
// with the record's address byte (the default while it is zero).
std::vector<uint8_t> ConnectRequest(bool bConnect, uint8_t byAddress);
std::vector<uint8_t> KeepAliveRequest(uint8_t byAddress);
} // namespace KordexFrame
