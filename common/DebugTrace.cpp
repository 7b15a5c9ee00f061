/*
 * Formats trace text and hands it to standard error or to a replacement sink. One shared state
 * decides whether anything is written: the first call that needs it searches the recorded
 * arguments, unless SetEnabled has already set it. The arguments must therefore be recorded before
 * the first trace call, since the search is not repeated. State and sink are atomics, so the mutex
 * guards only the argument list.
 */
#include "common/DebugTrace.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "common/CmdLine.h"

namespace
{
constexpr int s_nMaxLine = 8192;

std::mutex s_mtx;
std::vector<std::string> s_vArgs;
std::once_flag s_lookup;
std::atomic<int> s_nEnabled{-1}; // -1 = not looked up yet
std::atomic<Trace::Sink> s_pfnSink{nullptr};

bool LookUp()
{
    int nState = s_nEnabled.load(std::memory_order_acquire);
    if (nState >= 0)
        return nState != 0;
    std::call_once(s_lookup, [] {
        std::lock_guard<std::mutex> lock(s_mtx);
        int nExpected = -1;
        // Only -1 is replaced, so a SetEnabled call that arrives during the lookup keeps its
        // value.
        s_nEnabled.compare_exchange_strong(nExpected, CmdLine::HasDebugSwitch(s_vArgs) ? 1 : 0);
    });
    return s_nEnabled.load(std::memory_order_acquire) != 0;
}

void Write(std::string_view sv)
{
    if (Trace::Sink pfn = s_pfnSink.load(std::memory_order_acquire))
    {
        pfn(sv);
        return;
    }
    std::fwrite(sv.data(), 1, sv.size(), stderr);
}
} // namespace

namespace Trace
{
void SetArguments(int argc, const char* const* argv)
{
    std::lock_guard<std::mutex> lock(s_mtx);
    s_vArgs.assign(argv, argv + argc);
}

void SetEnabled(bool bEnabled)
{
    s_nEnabled.store(bEnabled ? 1 : 0, std::memory_order_release);
}

bool IsEnabled()
{
    return LookUp();
}

void SetSink(Sink pfnSink)
{
    s_pfnSink.store(pfnSink, std::memory_order_release);
}
} // namespace Trace

bool DebugTrace(bool bTimeStamp, const char* pszFormat, ...)
{
    if (!LookUp())
        return false;

    // One byte more than the limit, for the terminating null.
    char szLine[s_nMaxLine + 1];
    int nPos = 0;
    if (bTimeStamp)
    {
        const auto now = std::chrono::system_clock::now();
        const std::time_t t = std::chrono::system_clock::to_time_t(now);
        const int nMs = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
            1000);
        std::tm tmLocal{};
        localtime_r(&t, &tmLocal);
        nPos = std::snprintf(szLine, sizeof(szLine), "<%.2d:%.2d:%.2d.%.3d>", tmLocal.tm_hour,
                             tmLocal.tm_min, tmLocal.tm_sec, nMs);
    }
    va_list args;
    va_start(args, pszFormat);
    const int nLen = std::vsnprintf(szLine + nPos, sizeof(szLine) - nPos, pszFormat, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, even when it was cut. A
    // 14-character stamp and 9,000 characters of text give 9,014, which the next test lowers to
    // 8,192. A negative result means a format error and leaves just the stamp.
    if (nLen > 0)
        nPos += nLen;
    if (nPos > s_nMaxLine)
        nPos = s_nMaxLine;
    Write(std::string_view(szLine, static_cast<size_t>(nPos)));
    return true;
}

void DebugTraceBytes(const char* pszHead, const unsigned char* pBytes, int nCount)
{
    if (!LookUp())
        return;
    // One piece for the whole line, so that lines from two threads do not interleave.
    std::string sLine;
    sLine.reserve(static_cast<size_t>(nCount) * 3 + 2);
    char szByte[4];
    for (int i = 0; i < nCount; ++i)
    {
        std::snprintf(szByte, sizeof(szByte), " %.2X", pBytes[i]);
        sLine += szByte;
    }
    sLine += '\n';
    // The head carries the time stamp; the bytes follow in pieces of at most one line.
    DebugTrace(true, "%s", pszHead);
    // For 3,000 bytes the line has 9,001 characters and goes out as pieces of 8,192 and 809.
    for (size_t nOff = 0; nOff < sLine.size(); nOff += s_nMaxLine)
        Write(std::string_view(sLine).substr(nOff, s_nMaxLine));
}
