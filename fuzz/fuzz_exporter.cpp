// The exporter's request path: the input as the bytes a connection brings, read by the
// server's request reader (bounds, request line, headers, target split and decoded), then a
// request target ("/probe?target=...") through the exporter's own rules: the page, the
// parameters, the target's length and characters, the lookup in the controller list, the
// probe limit, and the exposition of the answer. The probe itself is a stand-in that answers
// at once, with names taken from the input so that the escaping is reached as well.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/kordex-exporter/Exporter.h"
#include "tools/kordex-exporter/HttpRequest.h"

namespace
{
const std::vector<CtlFleet::stFLEETUNIT> s_vUnits = {
    {"Main", "Room 204", "127.0.0.1:40001"},
    {"Main", "Room \"5\"", "127.0.0.1"},
    {"Annex", "Lab", "10.0.4.21:65535"},
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    static const char* const s_apszMethods[] = {"GET", "HEAD", "POST", "DELETE"};
    const std::string strInput(reinterpret_cast<const char*>(pData + 1), nSize - 1);
    // The raw bytes: a request is never longer than what arrived, and a refusal is a status the
    // server sends.
    const HttpRequest::stPARSED raw = HttpRequest::Parse(strInput);
    if (raw.eState == HttpRequest::stPARSED::Complete && raw.nLength > strInput.size())
        __builtin_trap();
    if (raw.eState == HttpRequest::stPARSED::Refused &&
        std::string(HttpRequest::StatusText(raw.nStatus)) == "Unknown")
        __builtin_trap();
    if (raw.eState == HttpRequest::stPARSED::Incomplete &&
        strInput.size() > HttpRequest::s_nMaxBuffered)
        __builtin_trap();

    stHTTPREQUEST request;
    request.strMethod = s_apszMethods[pData[0] & 3];
    // "path?query#name": the name after '#' becomes the probed controller's name.
    const size_t nHash = strInput.find('#');
    const std::string strTarget = strInput.substr(0, nHash);
    const std::string strName = nHash == std::string::npos ? "" : strInput.substr(nHash + 1);
    // The target split and decoded as the server does; one it refuses reaches no rule.
    const HttpRequest::stPARSED parsed =
        HttpRequest::Parse("GET " + strTarget + " HTTP/1.1\r\n\r\n");
    if (parsed.eState != HttpRequest::stPARSED::Complete)
        return 0;
    request.strPath = parsed.request.strPath;
    request.params = parsed.request.params;
    request.strScrapeTimeout = strName.substr(0, 8);

    stEXPORTEROPTIONS options;
    options.nMaxConcurrent = 1;
    CExporter exporter(s_vUnits, options,
                       [&](const std::string&, std::chrono::milliseconds)
                       {
                           CtlProbe::stPROBE probe;
                           probe.eReach = (pData[0] & 4) ? CtlProbe::eREACH::Ok
                                                         : CtlProbe::eREACH::WrongDevice;
                           probe.strName = strName;
                           probe.strHdmi = strName;
                           probe.strReason = strName;
                           probe.anLampHours[0] = static_cast<uint16_t>(nSize);
                           return probe;
                       });
    const stHTTPANSWER answer = exporter.Answer(request);
    // Every answer is one of the documented ones.
    switch (answer.nStatus)
    {
    case 200:
    case 400:
    case 403:
    case 404:
    case 405:
        break;
    default:
        __builtin_trap();
    }
    // A label value never ends its sample line early: every line of a 200 probe answer is a
    // comment or "name[{labels}] value".
    if (answer.nStatus == 200 && request.strPath == "/probe")
        for (size_t nPos = 0; nPos < answer.strBody.size();)
        {
            const size_t nEnd = answer.strBody.find('\n', nPos);
            const std::string strLine = answer.strBody.substr(nPos, nEnd - nPos);
            if (strLine.empty() || (strLine[0] != '#' && strLine.rfind("kordex_", 0) != 0))
                __builtin_trap();
            nPos = nEnd == std::string::npos ? answer.strBody.size() : nEnd + 1;
        }
    return 0;
}
