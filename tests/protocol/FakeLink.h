/*
 * These helpers let the protocol object run in memory, without a transport or a controller.
 * CFakeLink takes the frames it sends and holds the info block it fills, CFakeNotify lists what it
 * reports, and the FakeAnswer functions build frames to feed back to it. A test sends or feeds
 * something, then reads the public members or calls TakeSent(). The send record and the pending
 * state share one mutex, while the info block has its own recursive one, handed out by InfoLock().
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <mutex>
#include <utility>
#include <vector>

#include "common/SafeBuffer.h"
#include "protocol/KordexFrame.h"
#include "protocol/KordexFunc.h"
#include "protocol/KordexLink.h"

// "FA 13 45 58 FB" <-> bytes, so that frames in tables read as in the protocol documents.
inline std::string HexText(const std::vector<uint8_t>& v)
{
    std::string s;
    // Room for exactly a blank, two digits and the closing zero.
    char sz[4];
    for (uint8_t b : v)
    {
        std::snprintf(sz, sizeof(sz), s.empty() ? "%.2X" : " %.2X", b);
        s += sz;
    }
    return s;
}

// Digits must come in pairs. For "FA 13" the pair at 0 is read, the extra step skips its second
// digit, the blank at 2 is passed over and the pair at 3 follows. Text that is not hex makes
// std::stoul throw.
inline std::vector<uint8_t> FromHex(const std::string& s)
{
    std::vector<uint8_t> v;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == ' ')
            continue;
        v.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
        ++i;
    }
    return v;
}

// A link that records every frame handed to it and keeps the pending-answer state the way the
// transports do: the last frame sent is the one waiting for its answer.
class CFakeLink : public IKordexLink
{
public:
    struct stSent
    {
        int nMsg;
        std::vector<uint8_t> vFrame;
        uint32_t dwTimeoutMs;
    };

    // Everything in the info block starts at zero, so a test can tell which bytes an answer
    // changed.
    CFakeLink() { std::memset(&m_info, 0, sizeof(m_info)); }

    // The frame is copied, as the caller's buffer may be gone by the time a test looks. A new
    // frame takes over the pending place even if the last one is unanswered, and the retry count
    // is left alone. The frame is recorded whatever result is returned.
    int TxD(int nMsg, int nLength, const uint8_t* pFrame, uint32_t dwTimeoutMs) override
    {
        std::lock_guard<std::mutex> lock(m_mtxState);
        m_vSent.push_back({nMsg, std::vector<uint8_t>(pFrame, pFrame + nLength), dwTimeoutMs});
        m_nPending = nMsg;
        m_bAnswered = false;
        return m_nTxResult;
    }
    stKORDEXINFO& Info() override { return m_info; }
    std::recursive_mutex& InfoLock() override { return m_mtxInfo; }
    // An answer to another message changes nothing, so the pending command goes on waiting. A
    // match clears the retry count and frees the place.
    void MatchAnswer(int nMsg) override
    {
        std::lock_guard<std::mutex> lock(m_mtxState);
        if (nMsg != m_nPending)
            return;
        m_bAnswered = true;
        m_nRetry = 0;
        m_nPending = -1;
        ++m_nMatched;
    }
    int RetryCount() override
    {
        std::lock_guard<std::mutex> lock(m_mtxState);
        return m_nRetry;
    }
    // Dropping marks the command as answered and frees the pending place. Otherwise it keeps
    // waiting with the new retry count.
    void SetTimeoutResult(int nRetry, bool bDrop) override
    {
        std::lock_guard<std::mutex> lock(m_mtxState);
        m_nRetry = nRetry;
        m_bAnswered = bDrop;
        if (bDrop)
            m_nPending = -1;
    }
    void OnReadAllDone() override { ++m_nReadAllDone; }
    bool WatchesSilence() override { return m_bWatchesSilence; }
    bool IsSilent() override { return m_bSilent; }

    // Frames sent since the last call, oldest first.
    std::vector<stSent> TakeSent()
    {
        std::lock_guard<std::mutex> lock(m_mtxState);
        // The list is taken and emptied under one lock, so a frame sent meanwhile from another
        // thread lands in this batch or the next, never in neither.
        return std::exchange(m_vSent, {});
    }

    stKORDEXINFO m_info;
    std::recursive_mutex m_mtxInfo;
    std::mutex m_mtxState;
    std::vector<stSent> m_vSent;
    // What TxD returns; a test can change it to play a link that fails to send.
    int m_nTxResult = 1;
    int m_nPending = -1;
    bool m_bAnswered = false;
    int m_nRetry = 0;
    int m_nMatched = 0;
    int m_nReadAllDone = 0;
    bool m_bWatchesSilence = false; // as the network link: misses end it only once silent
    bool m_bSilent = false;
};

// Records what the protocol object tells the program.
class CFakeNotify : public IKordexNotify
{
public:
    void OnRxData(int nMsg, int32_t nResult) override { m_vRx.emplace_back(nMsg, nResult); }
    void OnRxTimeout(int nReason) override { m_vTimeouts.push_back(nReason); }

    std::vector<std::pair<int, int32_t>> m_vRx;
    std::vector<int> m_vTimeouts;
};

// Answer frames as a controller sends them.
namespace FakeAnswer
{
inline std::vector<uint8_t> Identity(const char* pszName, const uint8_t abyVersion[4],
                                     const char* pszModel = "TQ.220",
                                     const uint8_t abyExtra[4] = nullptr)
{
    // The name starts at 0, the version at 20, the model at 24 and the extra bytes at 44. Texts
    // are cut at 20 characters, then without a closing zero; shorter ones are padded with zeros.
    std::vector<uint8_t> vData(48, 0);
    std::memcpy(vData.data(), pszName, std::min<size_t>(std::strlen(pszName), 20));
    std::memcpy(vData.data() + 20, abyVersion, 4);
    std::memcpy(vData.data() + 24, pszModel, std::min<size_t>(std::strlen(pszModel), 20));
    if (abyExtra != nullptr)
        std::memcpy(vData.data() + 44, abyExtra, 4);
    return KordexFrame::Build(0x85, vData);
}

// Read-block answer 0x8A: address, count, data.
inline std::vector<uint8_t> ReadBlock(uint32_t dwAddress, const std::vector<uint8_t>& vData)
{
    // Four address bytes and two count bytes, low byte first, precede the data. Address 0x0400
    // with 112 bytes begins 00 04 00 00 70 00.
    std::vector<uint8_t> vPayload(6 + vData.size());
    vPayload[0] = static_cast<uint8_t>(dwAddress);
    vPayload[1] = static_cast<uint8_t>(dwAddress >> 8);
    vPayload[2] = static_cast<uint8_t>(dwAddress >> 16);
    vPayload[3] = static_cast<uint8_t>(dwAddress >> 24);
    vPayload[4] = static_cast<uint8_t>(vData.size());
    vPayload[5] = static_cast<uint8_t>(vData.size() >> 8);
    std::copy(vData.begin(), vData.end(), vPayload.begin() + 6);
    return KordexFrame::Build(0x8A, vPayload);
}
} // namespace FakeAnswer
