#pragma once

#include <string_view>

// The debug trace: formatted lines to standard error, written only when the program was
// started with "/debug" (or "--debug"). Safe to call from any thread.
namespace Trace
{
// Records the program's arguments; the switch is looked up once, at the first trace call.
void SetArguments(int argc, const char* const* argv);
// Forces the trace on or off (tests, and programs that take the switch from elsewhere).
void SetEnabled(bool bEnabled);
bool IsEnabled();
// Test seam: every written piece goes to this sink instead of standard error (nullptr resets).
using Sink = void (*)(std::string_view);
void SetSink(Sink pfnSink);
} // namespace Trace

// Writes one formatted piece (at most 8,192 characters), preceded by the local time as
// "<hh:mm:ss.mmm>" when bTimeStamp is set. Returns false when the trace is off, so callers
// that trace byte lists can skip the bytes.
bool DebugTrace(bool bTimeStamp, const char* pszFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Head line, one " %.2X" per byte and "\n", as the links and the dispatcher trace frames.
void DebugTraceBytes(const char* pszHead, const unsigned char* pBytes, int nCount);
