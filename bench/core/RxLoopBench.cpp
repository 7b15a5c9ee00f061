// Receive-loop throughput on a stream of read-block answers, and the cost of discarding
// garbage before one frame (which must grow linearly with the garbage).
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/SafeBuffer.h"
#include "protocol/KordexFrame.h"
#include "protocol/KordexFunc.h"
#include "protocol/KordexLink.h"

namespace
{
// A link that sends nothing and keeps only what answer matching needs.
class CBenchLink : public IKordexLink
{
public:
    CBenchLink() { std::memset(&m_info, 0, sizeof(m_info)); }
    int TxD(int, int, const uint8_t*, uint32_t) override { return 1; }
    stKORDEXINFO& Info() override { return m_info; }
    std::recursive_mutex& InfoLock() override { return m_mtx; }
    void MatchAnswer(int nMsg) override
    {
        if (nMsg == m_nPending)
            m_nPending = -1;
    }
    int RetryCount() override { return 0; }
    void SetTimeoutResult(int, bool) override {}

private:
    stKORDEXINFO m_info;
    std::recursive_mutex m_mtx;
    int m_nPending = -1;
};

class CCountNotify : public IKordexNotify
{
public:
    void OnRxData(int, int32_t) override { ++m_nFrames; }
    void OnRxTimeout(int) override {}
    int64_t m_nFrames = 0;
};

std::vector<uint8_t> ReadAnswer(uint32_t dwAddress, int nCount)
{
    std::vector<uint8_t> vPayload(6 + static_cast<size_t>(nCount));
    vPayload[0] = static_cast<uint8_t>(dwAddress);
    vPayload[1] = static_cast<uint8_t>(dwAddress >> 8);
    vPayload[4] = static_cast<uint8_t>(nCount);
    vPayload[5] = static_cast<uint8_t>(nCount >> 8);
    for (int i = 0; i < nCount; ++i)
        vPayload[6 + i] = static_cast<uint8_t>(i * 7);
    return KordexFrame::Build(0x8A, vPayload);
}

// About 4 MiB of read answers with nCount data bytes each, cycling through the register areas.
std::vector<uint8_t> ReadStream(int nCount)
{
    std::vector<uint8_t> vStream;
    for (uint32_t i = 0; vStream.size() < 4u * 1024 * 1024; ++i)
    {
        const auto vFrame = ReadAnswer(0x1000 + (i * 256) % 0x2800, nCount);
        vStream.insert(vStream.end(), vFrame.begin(), vFrame.end());
    }
    return vStream;
}

// Arguments: data bytes per answer, bytes per arrival (0 = the whole stream at once).
void BM_RxLoopReadAnswers(benchmark::State& state)
{
    const int nCount = static_cast<int>(state.range(0));
    const auto vStream = ReadStream(nCount);
    const size_t nChunk =
        state.range(1) == 0 ? vStream.size() : static_cast<size_t>(state.range(1));
    CBenchLink link;
    CCountNotify notify;
    CKordexFunc func;
    func.AttachNetwork(&link);
    func.SetNotify(&notify);
    CSafeBuffer rx;
    for (auto _ : state)
    {
        for (size_t nOff = 0; nOff < vStream.size(); nOff += nChunk)
        {
            rx.Append(vStream.data() + nOff, std::min(nChunk, vStream.size() - nOff));
            func.RxLoop(link, rx);
        }
    }
    if (rx.Size() != 0)
        state.SkipWithError("stream not consumed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(vStream.size()));
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(notify.m_nFrames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RxLoopReadAnswers)
    ->ArgNames({"data", "chunk"})
    ->Args({16, 0})
    ->Args({256, 0})
    ->Args({256, 1472})
    ->Args({4096, 0})
    ->Args({65535, 0})
    ->Unit(benchmark::kMillisecond);

// Arguments: garbage bytes, kind (0 = zero bytes, 1 = frame starts that fail the check late:
// FA 13 8B with a wrong checksum, so every position is examined up to the checksum).
void BM_DiscardGarbageBeforeFrame(benchmark::State& state)
{
    const size_t nGarbage = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> vStream(nGarbage, 0x00);
    if (state.range(1) == 1)
    {
        const uint8_t abyBad[6] = {0xFA, 0x13, 0x8B, 0x00, 0x00, 0xFB};
        for (size_t i = 0; i < nGarbage; ++i)
            vStream[i] = abyBad[i % 6];
    }
    const auto vFrame = ReadAnswer(0x0000, 18);
    vStream.insert(vStream.end(), vFrame.begin(), vFrame.end());

    CBenchLink link;
    CCountNotify notify;
    CKordexFunc func;
    func.AttachNetwork(&link);
    func.SetNotify(&notify);
    CSafeBuffer rx;
    for (auto _ : state)
    {
        rx.Append(vStream.data(), vStream.size());
        func.RxLoop(link, rx);
    }
    if (notify.m_nFrames != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("frame after the garbage not handled exactly once");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(vStream.size()));
    state.SetComplexityN(static_cast<int64_t>(nGarbage));
}
BENCHMARK(BM_DiscardGarbageBeforeFrame)
    ->ArgNames({"garbage", "kind"})
    ->Args({1 << 20, 0})
    ->Args({4 << 20, 0})
    ->Args({1 << 20, 1})
    ->Args({4 << 20, 1})
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
