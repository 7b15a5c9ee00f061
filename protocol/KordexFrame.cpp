#include "protocol/KordexFrame.h"

#include "protocol/CommandTable.h"

namespace KordexFrame
{
uint8_t GetChecksum(int nLength, const uint8_t* pFrame)
{
    uint8_t bySum = 0;
    // Covers the address up to the last payload byte; in a 5-byte frame that is bytes 1 and 2,
    // with the sum stored in byte 3.
    for (int i = 1; i <= nLength - 3; ++i)
        bySum = static_cast<uint8_t>(bySum + pFrame[i]);
    return bySum & 0x7F;
}

// The caller has already filled in the code and payload, and nLength must be at least 5, or the
// checksum would overwrite the code.
uint8_t* MakeFrame(uint8_t* pFrame, int nLength, uint8_t byAddress)
{
    pFrame[0] = s_byStart;
    pFrame[1] = byAddress != 0 ? byAddress : s_byAddress;
    // Must follow the address, which the sum includes.
    pFrame[nLength - 2] = GetChecksum(nLength, pFrame);
    pFrame[nLength - 1] = s_byEnd;
    return pFrame;
}

namespace
{
using CommandTable::stSHAPE;

// The shapes by code byte, built from the command table once, so that the frame check costs
// one look-up per byte it examines.
struct stSHAPES
{
    stSHAPE aAnswer[256];
    stSHAPE aRequest[256];
};
constexpr stSHAPES MakeShapes()
{
    stSHAPES shapes{};
    for (const CommandTable::stCOMMANDROW& row : CommandTable::g_aRows)
    {
        shapes.aAnswer[CommandTable::AnswerCode(row.nMsg)] = row.answer;
        if (row.bRequest)
            shapes.aRequest[row.byRequest] = row.request;
    }
    return shapes;
}
constexpr stSHAPES s_shapes = MakeShapes();

// The frame check of both sides: 0 = more bytes needed, 1 = discard the first byte, otherwise
// the total length of one complete valid frame.
int CheckShaped(const uint8_t* pBytes, size_t nCount, const stSHAPE& shape)
{
    size_t nLength = shape.wLength;
    if (nCount < nLength)
        return 0;
    if (shape.byCountAt != 0)
        nLength += static_cast<size_t>(pBytes[shape.byCountAt] | pBytes[shape.byCountAt + 1] << 8);
    if (nCount < nLength)
        return 0;
    if (pBytes[nLength - 1] != s_byEnd)
        return 1;
    if (pBytes[nLength - 2] != GetChecksum(static_cast<int>(nLength), pBytes))
        return 1;
    return static_cast<int>(nLength);
}
} // namespace

int ResponseLength(uint8_t byCode)
{
    return s_shapes.aAnswer[byCode].wLength;
}

int CheckFrame(const uint8_t* pBytes, size_t nCount)
{
    if (nCount < static_cast<size_t>(s_nOverhead))
        return 0;
    if (pBytes[0] != s_byStart || pBytes[1] != s_byAddress)
        return 1;
    const stSHAPE& shape = s_shapes.aAnswer[pBytes[2]];
    if (shape.wLength == 0)
        return 1;
    return CheckShaped(pBytes, nCount, shape);
}

int RequestLength(uint8_t byCommand)
{
    return s_shapes.aRequest[byCommand].wLength;
}

int CheckRequest(const uint8_t* pBytes, size_t nCount)
{
    if (nCount < 3)
        return nCount > 0 && pBytes[0] != s_byStart ? 1 : 0;
    if (pBytes[0] != s_byStart || pBytes[1] != s_byAddress)
        return 1;
    const stSHAPE& shape = s_shapes.aRequest[pBytes[2]];
    if (shape.wLength == 0)
        return 1;
    return CheckShaped(pBytes, nCount, shape);
}

std::optional<uint32_t> ReadAnswerAddress(const uint8_t* pFrame, size_t nLength)
{
    if (nLength < 9 || pFrame[2] != CommandTable::AnswerCode(KMSG_READ))
        return std::nullopt;
    return pFrame[3] | pFrame[4] << 8 | pFrame[5] << 16 | uint32_t(pFrame[6]) << 24;
}

std::optional<uint32_t> ReadRequestAddress(const uint8_t* pFrame, size_t nLength)
{
    if (pFrame == nullptr || nLength < 9 || pFrame[2] != CommandTable::RequestCode(KMSG_READ))
        return std::nullopt;
    return pFrame[3] | pFrame[4] << 8 | pFrame[5] << 16 | uint32_t(pFrame[6]) << 24;
}

size_t NextFrame(const uint8_t* pBytes, size_t nCount, int* pnLength)
{
    size_t nSkip = 0;
    for (;;)
    {
        const int nLength = nSkip < nCount ? CheckFrame(pBytes + nSkip, nCount - nSkip) : 0;
        if (nLength != 1)
        {
            *pnLength = nLength;
            return nSkip;
        }
        ++nSkip;
    }
}

std::vector<uint8_t> Build(uint8_t byCommand, const std::vector<uint8_t>& vPayload,
                           uint8_t byAddress)
{
    std::vector<uint8_t> vFrame(vPayload.size() + s_nOverhead);
    vFrame[2] = byCommand;
    for (size_t i = 0; i < vPayload.size(); ++i)
        vFrame[3 + i] = vPayload[i];
    MakeFrame(vFrame.data(), static_cast<int>(vFrame.size()), byAddress);
    return vFrame;
}

std::vector<uint8_t> BuildRequest(int nMsg, const std::vector<uint8_t>& vPayload, uint8_t byAddress)
{
    return Build(CommandTable::RequestCode(nMsg), vPayload, byAddress);
}

std::vector<uint8_t> BuildAnswer(int nMsg, const std::vector<uint8_t>& vPayload)
{
    return Build(CommandTable::AnswerCode(nMsg), vPayload);
}

std::vector<uint8_t> ConnectRequest(bool bConnect, uint8_t byAddress)
{
    return BuildRequest(KMSG_CONNECT, {static_cast<uint8_t>(bConnect ? 1 : 0)}, byAddress);
}

std::vector<uint8_t> KeepAliveRequest(uint8_t byAddress)
{
    return BuildRequest(KMSG_SYSTEM, {KSYS_KEEPALIVE}, byAddress);
}
} // namespace KordexFrame
