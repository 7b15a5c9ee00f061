#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/CommandTable.h"

// The agent frame: FC, command, payload, 7-bit checksum, FD. No address byte. Both ends use it:
// the agent sends requests and checks replies, the controller model the other way round.
namespace LumorFrame
{
constexpr uint8_t s_byStart = 0xFC;
constexpr uint8_t s_byEnd = 0xFD;

constexpr uint8_t s_byCmdSearch = KAGENT_SEARCH;
constexpr uint8_t s_byCmdPoll = KAGENT_POLL;
constexpr uint8_t s_byCmdNotice = KAGENT_NOTICE;
constexpr uint8_t s_byReplySearch = KAGENT_SEARCH_REPLY;
constexpr uint8_t s_byReplyPoll = KAGENT_POLL_REPLY;

constexpr int s_nSearchReplyLength = CommandTable::AgentLength(KAGENT_SEARCH_REPLY, false);
constexpr int s_nPollReplyLength = CommandTable::AgentLength(KAGENT_POLL_REPLY, false);
// Bytes 8-13 of a search reply: the PC adapter the controller is configured for.
constexpr int s_nReplyMacOffset = 8;

// The 8-bit sum of bytes 1..nLength-3, masked to 7 bits; 0 for frames shorter than 4 bytes.
uint8_t GetChecksum(const uint8_t* pFrame, size_t nLength);
// A whole frame from command and payload.
std::vector<uint8_t> Build(uint8_t byCommand, const std::vector<uint8_t>& vPayload);

std::vector<uint8_t> BuildSearch();
std::vector<uint8_t> BuildPoll(const uint8_t (&abyController)[6]);
std::vector<uint8_t> BuildNotice(int nSeconds);

// One step over the head of a receive buffer: 0 = more bytes needed, -1 = drop the first byte,
// otherwise the length of one complete valid reply frame (0x50 or 0x51) at the head.
int CheckFrame(const uint8_t* pBytes, size_t nCount);

// --- the controller's side ---
// Length of a request the controller takes (search, poll, shutdown notice), 0 for any other
// command.
int RequestLength(uint8_t byCommand);
// The same step for requests: 0 = more bytes needed, -1 = drop the first byte, otherwise the
// length of one complete valid request at the head.
int CheckRequest(const uint8_t* pBytes, size_t nCount);
} // namespace LumorFrame
