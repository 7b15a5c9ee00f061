#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/kordex-exporter/Exporter.h"

// The exporter's HTTP/1.x request reader: the bytes a connection has received so far, checked
// against fixed bounds before anything is kept, so that no client can make it hold more than a
// few kilobytes.
namespace HttpRequest
{
constexpr size_t s_nMaxRequestLine = 8192; // the request line with its line end
constexpr size_t s_nMaxHeaderBytes = 8192; // every header line together, after the request line
constexpr size_t s_nMaxHeaders = 64;
constexpr size_t s_nMaxBody = 1024;
// The most a connection ever holds unread: a whole request at its bounds.
constexpr size_t s_nMaxBuffered = s_nMaxRequestLine + s_nMaxHeaderBytes + 4 + s_nMaxBody;

struct stPARSED
{
    enum eSTATE
    {
        Incomplete, // more bytes are needed
        Complete,   // request holds the request; nLength bytes of the buffer belong to it
        Refused,    // nStatus says why; the connection is closed after the answer
    } eState = Incomplete;
    int nStatus = 0;
    const char* pszReason = ""; // for the exporter's refused-requests counter
    stHTTPREQUEST request;
    size_t nLength = 0;
    bool bHead = false;      // HEAD: the answer has no body
    bool bKeepAlive = false; // the client may send another request on the connection
};

// Reads one request from the start of buffer. A buffer that already breaks a bound is refused
// at once, whether or not the request is complete.
stPARSED Parse(std::string_view buffer);

// %XX decoded; with bPlus also '+' as a space (query strings). Bad escapes are kept as they are.
std::string Decode(std::string_view text, bool bPlus);

// The reason phrase of the statuses the exporter sends.
const char* StatusText(int nStatus);
} // namespace HttpRequest
