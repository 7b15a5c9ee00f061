/*
 * Turns the bytes a connection has received so far into one HTTP/1.x request, a request for more
 * bytes, or a refusal with a status. Parse keeps nothing between calls: it starts again at the
 * front of the buffer each time, so the caller keeps the bytes until the answer is Complete and
 * then removes nLength of them. It first finds the end of the head while checking sizes, then the
 * request line, then the headers, and last waits for the body. Only a request that passed these
 * steps has its path and query decoded.
 */
#include "tools/kordex-exporter/HttpRequest.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "common/HexDigit.h"

namespace HttpRequest
{
namespace
{
// Keeps the pszReason pointer without copying the text, so callers pass string literals. nLength
// stays 0 and bKeepAlive false, as the connection ends after the answer.
stPARSED Refuse(int nStatus, const char* pszReason)
{
    stPARSED parsed;
    parsed.eState = stPARSED::Refused;
    parsed.nStatus = nStatus;
    parsed.pszReason = pszReason;
    return parsed;
}

bool IsTokenChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y)
                      {
                          // The casts matter: tolower on a negative char is undefined, and bytes
                          // from 0x80 up are negative where char is signed.
                          return std::tolower(static_cast<unsigned char>(x)) ==
                                 std::tolower(static_cast<unsigned char>(y));
                      });
}

std::string_view Trim(std::string_view str)
{
    while (!str.empty() && (str.front() == ' ' || str.front() == '\t'))
        str.remove_prefix(1);
    while (!str.empty() && (str.back() == ' ' || str.back() == '\t' || str.back() == '\r'))
        str.remove_suffix(1);
    return str;
}

// The line ending at the '\n' at nEnd, without its line end.
std::string_view LineAt(std::string_view buffer, size_t nStart, size_t nEnd)
{
    std::string_view line = buffer.substr(nStart, nEnd - nStart);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

void ParseQuery(std::string_view query, stHTTPREQUEST* pRequest)
{
    // Takes one pair off the front per round. "a=1&&b" gives a with "1", skips the empty pair,
    // then gives b with an empty value.
    while (!query.empty())
    {
        const size_t nAmp = query.find('&');
        const std::string_view pair = query.substr(0, nAmp);
        query = nAmp == std::string_view::npos ? std::string_view() : query.substr(nAmp + 1);
        if (pair.empty())
            continue;
        // The split comes before decoding, so an escaped %3D or %26 stays part of a name or value.
        // Only the first '=' separates: "a=b=c" is a with "b=c".
        const size_t nEq = pair.find('=');
        pRequest->params.emplace(
            Decode(pair.substr(0, nEq), true),
            nEq == std::string_view::npos ? std::string() : Decode(pair.substr(nEq + 1), true));
    }
}
} // namespace

std::string Decode(std::string_view text, bool bPlus)
{
    std::string strOut;
    strOut.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // Two more characters must exist: "%41" becomes "A", while "%4" at the end and "%zz" pass
        // through unchanged.
        if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
            HexDigit(text[i + 2]) >= 0)
        {
            strOut += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        }
        else
            strOut += bPlus && c == '+' ? ' ' : c;
    }
    return strOut;
}

// Size checks run before syntax checks, so a malformed request line is reported only once the
// blank line ending the head has arrived.
stPARSED Parse(std::string_view buffer)
{
    // Empty lines before a request are allowed (a client's stray line end after a body).
    size_t nStart = 0;
    while (nStart < buffer.size() && (buffer[nStart] == '\r' || buffer[nStart] == '\n') &&
           nStart < 4)
        ++nStart;

    const size_t nLineEnd = buffer.find('\n', nStart);
    // Without a line end yet, exactly 8192 bytes may still wait for more, but 8193 are refused at
    // once; otherwise an endless line would keep growing the buffer.
    if (nLineEnd == std::string_view::npos)
        return buffer.size() - nStart > s_nMaxRequestLine ? Refuse(414, "too_large") : stPARSED{};
    if (nLineEnd + 1 - nStart > s_nMaxRequestLine)
        return Refuse(414, "too_large");

    // The header lines: counted and measured as they arrive, before the end is there.
    size_t nHeaders = 0;
    size_t nAt = nLineEnd + 1;
    size_t nHeadEnd = std::string_view::npos;
    while (true)
    {
        const size_t nEnd = buffer.find('\n', nAt);
        if (nEnd == std::string_view::npos)
        {
            // Measures unfinished header bytes too, so a header line that never ends is also
            // caught. The blank line that closes the head counts towards the limit.
            if (buffer.size() - (nLineEnd + 1) > s_nMaxHeaderBytes)
                return Refuse(431, "header_too_large");
            return {};
        }
        if (nEnd + 1 - (nLineEnd + 1) > s_nMaxHeaderBytes)
            return Refuse(431, "header_too_large");
        if (LineAt(buffer, nAt, nEnd).empty())
        {
            nHeadEnd = nEnd + 1;
            break;
        }
        // The blank line was handled above and is not counted: 64 headers pass, the 65th is
        // refused.
        if (++nHeaders > s_nMaxHeaders)
            return Refuse(431, "header_too_large");
        nAt = nEnd + 1;
    }

    // The request line: METHOD SP TARGET SP HTTP/1.x
    const std::string_view line = LineAt(buffer, nStart, nLineEnd);
    const size_t nSp1 = line.find(' ');
    // A missing first space carries npos on to nSp2, so the one test below covers no space and one
    // space; its second half refuses a third.
    const size_t nSp2 = nSp1 == std::string_view::npos ? nSp1 : line.find(' ', nSp1 + 1);
    if (nSp2 == std::string_view::npos || line.find(' ', nSp2 + 1) != std::string_view::npos)
        return Refuse(400, "bad_request");
    const std::string_view method = line.substr(0, nSp1);
    const std::string_view target = line.substr(nSp1 + 1, nSp2 - nSp1 - 1);
    const std::string_view version = line.substr(nSp2 + 1);
    if (method.empty() || !std::all_of(method.begin(), method.end(), IsTokenChar) ||
        target.empty() || target.front() != '/' || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return Refuse(400, "bad_request");
    // The cast keeps bytes from 0x80 up out of the control range where char is signed; they are
    // accepted.
    if (std::any_of(target.begin(), target.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }))
        return Refuse(400, "bad_request");

    stPARSED parsed;
    parsed.request.strMethod = std::string(method);
    // HTTP/1.0 closes by default and HTTP/1.1 stays open; a Connection header below can change
    // either.
    bool bClose = version == "HTTP/1.0";
    bool bHaveLength = false;
    size_t nBody = 0;
    for (size_t nLine = nLineEnd + 1; nLine < nHeadEnd;)
    {
        const size_t nEnd = buffer.find('\n', nLine);
        const std::string_view header = LineAt(buffer, nLine, nEnd);
        nLine = nEnd + 1;
        if (header.empty())
            break;
        const size_t nColon = header.find(':');
        // A line folded onto the one before, or a name with spaces, is not a header here.
        if (nColon == 0 || nColon == std::string_view::npos ||
            !std::all_of(header.begin(), header.begin() + long(nColon), IsTokenChar))
            return Refuse(400, "bad_request");
        const std::string_view name = header.substr(0, nColon);
        const std::string_view value = Trim(header.substr(nColon + 1));
        if (EqualNoCase(name, "Content-Length"))
        {
            // The number must fill the whole value: "12x", "+5", an empty value and one too big
            // for size_t are refused. A repeated header is accepted only with the same number, so
            // the body's end is never ambiguous.
            size_t n = 0;
            const auto res = std::from_chars(value.data(), value.data() + value.size(), n);
            if (value.empty() || res.ec != std::errc() || res.ptr != value.data() + value.size() ||
                (bHaveLength && n != nBody))
                return Refuse(400, "bad_request");
            bHaveLength = true;
            nBody = n;
        }
        else if (EqualNoCase(name, "Transfer-Encoding"))
            // A body is sent with its length: a client never needs to stream one here.
            return Refuse(411, "bad_request");
        else if (EqualNoCase(name, "Connection"))
        {
            // Compares the whole value, so any other text leaves the choice as it was. With
            // several such headers, the last recognised one wins.
            if (EqualNoCase(value, "close"))
                bClose = true;
            else if (EqualNoCase(value, "keep-alive"))
                bClose = false;
        }
        else if (EqualNoCase(name, "X-Prometheus-Scrape-Timeout-Seconds"))
            parsed.request.strScrapeTimeout = std::string(value);
    }
    // Judged on the declared length, before waiting for the body. It also keeps nBody small enough
    // that the sum below cannot overflow.
    if (nBody > s_nMaxBody)
        return Refuse(413, "too_large");
    if (buffer.size() < nHeadEnd + nBody)
        return {};

    // The target is split before decoding, so "/a%3Fb?x=1" has the path "/a?b" and the parameter
    // x. A '+' in the path stays a plus.
    const size_t nQuery = target.find('?');
    parsed.request.strPath = Decode(target.substr(0, nQuery), false);
    if (nQuery != std::string_view::npos)
        ParseQuery(target.substr(nQuery + 1), &parsed.request);
    parsed.eState = stPARSED::Complete;
    // Counts from the start of the buffer, including skipped empty lines, so removing this many
    // bytes leaves the next request at the front.
    parsed.nLength = nHeadEnd + nBody;
    parsed.bHead = method == "HEAD";
    parsed.bKeepAlive = !bClose;
    return parsed;
}

const char* StatusText(int nStatus)
{
    switch (nStatus)
    {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Unknown";
    }
}
} // namespace HttpRequest
