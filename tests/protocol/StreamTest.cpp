#include "protocol/KordexFunc.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/protocol/FakeLink.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using RxList = std::vector<std::pair<int, int32_t>>;

// A receiver: protocol object, link and receive buffer, fed in pieces.
struct stReceiver
{
    stReceiver()
    {
        func.AttachNetwork(&link);
        func.SetNotify(&notify);
    }
    void Feed(const uint8_t* p, size_t n)
    {
        rx.Append(p, n);
        func.RxLoop(link, rx);
    }

    CFakeLink link;
    CFakeNotify notify;
    CKordexFunc func;
    CSafeBuffer rx;
};

struct stStream
{
    Bytes vBytes;
    RxList vExpected;
};

void Add(stStream& s, const Bytes& vFrame, int nMsg, int32_t nResult)
{
    s.vBytes.insert(s.vBytes.end(), vFrame.begin(), vFrame.end());
    s.vExpected.emplace_back(nMsg, nResult);
}

void AddGarbage(stStream& s, const Bytes& v)
{
    s.vBytes.insert(s.vBytes.end(), v.begin(), v.end());
}

// Answers of fixed and variable length that change no connection state, glued together and
// mixed with garbage that resembles frames: false starts, unknown codes, bad checksums and
// end bytes, another address byte.
stStream MakeStream(bool bGarbage)
{
    stStream s;
    const Bytes vNoise[] = {
        {0x00, 0xFA, 0xFA},
        {0xFA, 0x13, 0x86, 0x00, 0x19, 0xFB},
        {0xFA, 0x13, 0x90, 0x01, 0x25, 0xFB},
        {0xFA, 0x14, 0x80, 0x00, 0x14, 0xFB},
        {0xFB, 0x13, 0xFA},
        {0xFA, 0x13, 0x80, 0x05, 0x18, 0xFA},
    };
    int nNoise = 0;
    auto noise = [&]
    {
        if (bGarbage)
            AddGarbage(s, vNoise[nNoise++ % std::size(vNoise)]);
    };
    Bytes vData(40);
    for (size_t i = 0; i < vData.size(); ++i)
        vData[i] = static_cast<uint8_t>(0xF0 + i); // FA and FB inside the data
    noise();
    Add(s, KordexFrame::Build(0x80, {0x07}), 0x00, 7);
    noise();
    Add(s, FakeAnswer::ReadBlock(0x0100, vData), 0x0A, 0x0100);
    Add(s, KordexFrame::Build(0xB0, {0x20, 0x00, 0x05, 0x00, 0xFA, 0x13, 0x80, 0x00, 0xFB}), 0x30,
        0x20);
    noise();
    Add(s, KordexFrame::Build(0xA1, {}), 0x21, 0);
    Add(s, FakeAnswer::ReadBlock(0x0020, {}), 0x0A, 0x0020);
    noise();
    Add(s, KordexFrame::Build(0x97, {0x01, 0x00, 0x42}), 0x17, 0);
    noise();
    Add(s, KordexFrame::Build(0x8E, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00}), 0x0E, 0x1000);
    noise();
    Add(s, KordexFrame::Build(0x8B, {0x00}), 0x0B, 0);
    return s;
}

TEST(KordexStream, EveryFrameIsHandledExactlyOnceHoweverItArrives)
{
    for (bool bGarbage : {false, true})
    {
        const stStream s = MakeStream(bGarbage);
        SCOPED_TRACE(bGarbage ? "with garbage" : "clean");

        {
            SCOPED_TRACE("all at once");
            stReceiver r;
            r.Feed(s.vBytes.data(), s.vBytes.size());
            EXPECT_EQ(r.notify.m_vRx, s.vExpected);
            EXPECT_EQ(r.rx.Size(), 0u);
        }
        {
            SCOPED_TRACE("byte by byte");
            stReceiver r;
            for (uint8_t by : s.vBytes)
                r.Feed(&by, 1);
            EXPECT_EQ(r.notify.m_vRx, s.vExpected);
            EXPECT_EQ(r.rx.Size(), 0u);
        }
        for (size_t nSplit = 0; nSplit <= s.vBytes.size(); ++nSplit)
        {
            stReceiver r;
            r.Feed(s.vBytes.data(), nSplit);
            r.Feed(s.vBytes.data() + nSplit, s.vBytes.size() - nSplit);
            EXPECT_EQ(r.notify.m_vRx, s.vExpected) << "split at " << nSplit;
            EXPECT_EQ(r.rx.Size(), 0u) << "split at " << nSplit;
        }
        // Three pieces: every frame boundary meets every cut.
        for (size_t nFirst = 1; nFirst < s.vBytes.size(); nFirst += 11)
            for (size_t nSecond = nFirst; nSecond <= s.vBytes.size(); nSecond += 5)
            {
                stReceiver r;
                r.Feed(s.vBytes.data(), nFirst);
                r.Feed(s.vBytes.data() + nFirst, nSecond - nFirst);
                r.Feed(s.vBytes.data() + nSecond, s.vBytes.size() - nSecond);
                EXPECT_EQ(r.notify.m_vRx, s.vExpected) << nFirst << "/" << nSecond;
            }
    }
}

TEST(KordexStream, WorkedReceiveExamples)
{
    {
        SCOPED_TRACE("four bytes wait for the rest");
        stReceiver r;
        const Bytes v = {0xFA, 0x13, 0x90, 0x01};
        r.Feed(v.data(), v.size());
        EXPECT_TRUE(r.notify.m_vRx.empty());
        EXPECT_EQ(r.rx.Size(), 4u);
        const Bytes vRest = {0x24, 0xFB};
        r.Feed(vRest.data(), vRest.size());
        EXPECT_EQ(r.notify.m_vRx, (RxList{{0x10, 1}}));
        EXPECT_EQ(r.rx.Size(), 0u);
    }
    {
        SCOPED_TRACE("one garbage byte before a frame");
        stReceiver r;
        const Bytes v = {0x00, 0xFA, 0x13, 0x80, 0x10, 0x23, 0xFB};
        r.Feed(v.data(), v.size());
        EXPECT_EQ(r.notify.m_vRx, (RxList{{0x00, 0x10}}));
    }
    {
        SCOPED_TRACE("an unknown code costs only its start byte");
        stReceiver r;
        // FA 13 86 is dropped byte by byte; the scan then finds the frame inside.
        const Bytes v = {0xFA, 0x13, 0x86, 0xFA, 0x13, 0x80, 0x10, 0x23, 0xFB};
        r.Feed(v.data(), v.size());
        EXPECT_EQ(r.notify.m_vRx, (RxList{{0x00, 0x10}}));
    }
    {
        SCOPED_TRACE("a declared length keeps the frame waiting");
        stReceiver r;
        Bytes v = FakeAnswer::ReadBlock(0x2000, Bytes(300, 0x55));
        r.Feed(v.data(), v.size() - 1);
        EXPECT_TRUE(r.notify.m_vRx.empty());
        EXPECT_EQ(r.rx.Size(), v.size() - 1);
        r.Feed(&v.back(), 1);
        EXPECT_EQ(r.notify.m_vRx, (RxList{{0x0A, 0x2000}}));
    }
}

// A link whose sending loops straight back into the receive buffer that is being parsed: the
// dispatcher sends while the parser still holds the frame, and the first send appends more
// than the buffer's first storage step, so that the storage moves. The bytes appended are
// forwarded port data, which the loop then handles as frames.
class CLoopBackLink : public CFakeLink
{
public:
    int TxD(int nMsg, int nLength, const uint8_t* pFrame, uint32_t dwTimeoutMs) override
    {
        CFakeLink::TxD(nMsg, nLength, pFrame, dwTimeoutMs);
        if (m_bFilled)
            return 1;
        m_bFilled = true;
        Bytes vPayload(4 + 0xFFFF, 0x55);
        vPayload[0] = 0x20;
        vPayload[2] = 0xFF;
        vPayload[3] = 0xFF;
        const Bytes vFrame = KordexFrame::Build(0xB0, vPayload);
        for (size_t nFilled = 0; nFilled <= CSafeBuffer::s_nGrowStep; nFilled += vFrame.size())
        {
            m_pRx->Append(vFrame.data(), vFrame.size());
            ++m_nFillFrames;
        }
        return 1;
    }
    CSafeBuffer* m_pRx = nullptr;
    bool m_bFilled = false;
    int m_nFillFrames = 0;
};

TEST(KordexStream, SendingFromTheDispatcherMayMoveTheReceiveBuffer)
{
    CLoopBackLink link;
    CFakeNotify notify;
    CKordexFunc func;
    CSafeBuffer rx;
    link.m_pRx = &rx;
    func.AttachNetwork(&link);
    func.SetNotify(&notify);
    // The infrared notice sends two reads from inside the dispatcher.
    const Bytes v = KordexFrame::Build(0xA0, {0x02, 0x13});
    rx.Append(v.data(), v.size());
    func.RxLoop(link, rx);
    ASSERT_FALSE(notify.m_vRx.empty());
    EXPECT_EQ(notify.m_vRx[0], (std::pair<int, int32_t>{0x20, 2}));
    EXPECT_EQ(notify.m_vRx.size(), 1u + link.m_nFillFrames);
    EXPECT_EQ(link.TakeSent().size(), 2u);
    EXPECT_EQ(rx.Size(), 0u);
}
} // namespace
