#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/FrameNames.h"

// What one frame says, whichever way it went: its name from the command table, the register
// address and count it carries, a summary in the catalogue's field names and the live status
// coding, and whether its length, end byte and checksum are right. Used by the traffic view,
// the debug traces and the tests; never by the dispatcher, which keeps its own strict check.
namespace FrameDecode
{
struct stFRAMEDESC
{
    bool bFramed = false;  // starts with FA (controller) or FC (agent)
    FrameNames::EProto eProto = FrameNames::EProto::Controller;
    uint8_t byCode = 0;
    const FrameNames::stCOMMAND* pCommand = nullptr; // nullptr: not in the table
    int64_t nAddress = -1;  // register (or firmware) address, -1 when the frame has none
    int nCount = -1;        // data bytes it declares or carries, -1 when none
    int nExpectedLength = 0; // total length its command and count call for, 0 when unknown
    bool bAddressOk = false; // controller frames carry 0x13
    bool bLengthOk = false;
    bool bEndOk = false;
    bool bChecksumOk = false;
    uint8_t byChecksum = 0;  // the one the frame should carry
    std::string strSummary;

    const char* Name() const;
    bool IsGood() const { return bFramed && bAddressOk && pCommand && bLengthOk && bEndOk && bChecksumOk; }
    // "" for a good frame, else the faults: "bad checksum 2F (should be 2E)", "wrong length 9
    // (should be 11)", "bad end byte", "unknown command", "not a frame".
    std::string Verdict() const;
};

// Without bSummary the summary is left empty (the rest is cheap).
stFRAMEDESC Describe(const uint8_t* pBytes, size_t nCount, bool bSummary = true);

// The fields a register range holds, as "name = value" when data is given, else the names:
// at most nMaxFields of them, then "+N more".
std::string DescribeRegisters(uint32_t dwAddress, const uint8_t* pData, size_t nCount,
                              bool bValues, int nMaxFields = 3);

// Cutting a byte stream into pieces for display and captures: the length of the piece at the
// head of the bytes, a whole frame (good or bad) or a run of bytes up to the next start byte,
// or 0 when a frame has begun whose end has not arrived. With bFinal set (end of a datagram,
// link closed) whatever is left is one piece.
size_t NextPiece(const uint8_t* pBytes, size_t nCount, bool bFinal);

// The debug trace of a frame: head, " %.2X" per byte, " | " and the frame's name, "\n".
void TraceFrame(const char* pszHead, const uint8_t* pFrame, int nLength);
} // namespace FrameDecode
