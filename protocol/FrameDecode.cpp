/*
 * Cuts a byte stream into frames and puts each frame into words. NextPiece finds where the piece
 * at the head of the buffer ends, and Describe takes one such piece, looks its code up in the
 * frame table and checks length, end byte and checksum. For the summary it hands over to a
 * controller or an agent routine, and register payloads go on to DescribeRegisters, which reads
 * them through the field catalogue. Malformed input still yields a description; Verdict lists what
 * is wrong with it. The only state kept is the sorted field list and a scratch record per thread.
 */
#include "protocol/FrameDecode.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "common/DebugTrace.h"
#include "protocol/CommandTable.h"
#include "protocol/KordexFrame.h"
#include "protocol/KordexInfo.h"
#include "protocol/LiveStatus.h"
#include "protocol/catalog/FieldCatalog.h"

namespace FrameDecode
{
namespace
{
using FrameNames::EProto;

constexpr uint8_t s_byAgentStart = 0xFC;
constexpr uint8_t s_byAgentEnd = 0xFD;

// Little-endian: starting at the highest byte, 34 12 gives 0x12 and then 0x1234. The caller makes
// sure that nBytes bytes are there.
uint32_t Le(const uint8_t* p, int nBytes)
{
    uint32_t dwValue = 0;
    for (int i = nBytes - 1; i >= 0; --i)
        dwValue = dwValue << 8 | p[i];
    return dwValue;
}

std::string Format(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pszFormat, ...)
{
    // Text beyond 255 characters is cut off, so long or unbounded parts are appended to the result
    // as strings instead of going through here.
    char sz[256];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(sz, sizeof(sz), pszFormat, args);
    va_end(args);
    return sz;
}

// Stops at the first zero byte, so padded text fields come out without their padding; other bytes
// outside 0x20 to 0x7E show as a dot.
std::string Printable(const uint8_t* p, size_t n)
{
    std::string str;
    for (size_t i = 0; i < n && p[i] != 0; ++i)
        str += (p[i] >= 0x20 && p[i] < 0x7F) ? char(p[i]) : '.';
    return str;
}

std::string HardwareAddress(const uint8_t* p)
{
    return Format("%.2x:%.2x:%.2x:%.2x:%.2x:%.2x", p[0], p[1], p[2], p[3], p[4], p[5]);
}

// Catalogue fields ordered by address, built once.
const std::vector<const stFIELD*>& FieldsByAddress()
{
    // The list points into the catalogue, so the fields All() hands out have to stay in place as
    // long as this list is used. The stable sort keeps fields at one address in catalogue order.
    static const std::vector<const stFIELD*> s_vFields = []
    {
        std::vector<const stFIELD*> v;
        for (const stFIELD& field : FieldCatalog::All())
            v.push_back(&field);
        std::stable_sort(v.begin(), v.end(),
                         [](const stFIELD* a, const stFIELD* b)
                         { return a->wAddress < b->wAddress; });
        return v;
    }();
    return s_vFields;
}

std::string ClockText(const uint8_t* p)
{
    // One match among the first three bytes is enough for "not set", as is a zero month or day.
    // The year byte counts from 2000, and p[3] is left out of the text.
    if (p[1] == 0 || p[2] == 0 || p[0] == CommandTable::g_abyClockUnset[0] ||
        p[1] == CommandTable::g_abyClockUnset[1] || p[2] == CommandTable::g_abyClockUnset[2])
        return "not set";
    return Format("%.4d-%.2d-%.2d %.2d:%.2d:%.2d", p[0] + 2000, p[1], p[2], p[4], p[5], p[6]);
}

// "power on, preset 2, mode 3" from status bytes laid out as the record keeps them.
std::string StatusText(const uint8_t* pData, size_t nBytes)
{
    // The record starts zeroed, so status bytes beyond nBytes read as zero. A 16-byte live report
    // and the 48-byte block both fill the two status areas, which lets one decoder serve both.
    stKORDEXCONFIG* pConfig = new stKORDEXCONFIG{};
    std::memcpy(pConfig->byStatus, pData, std::min<size_t>(nBytes, sizeof(pConfig->byStatus)));
    std::memcpy(pConfig->byLiveStatus, pData, std::min<size_t>(nBytes, 16));
    const LiveStatus::stSTATE state = LiveStatus::Decode(*pConfig);
    delete pConfig;
    std::string str = Format("power %s, preset %d, mode %d", state.bOn ? "on" : "off",
                             state.bPreset2 ? 2 : 1, state.nMode + 1);
    for (int p = 1; p < LiveStatus::s_nProjectors; ++p)
        str += Format(", projector #%d %s", p, state.aProjectors[size_t(p)].bPower ? "on" : "off");
    return str;
}

std::string PortData(const uint8_t* pData, size_t nData)
{
    // Four bytes come before the text: the port, one byte not shown, and a 16-bit count. The count
    // is capped by what is there: 10 declared with 9 bytes in all shows 5.
    if (nData < 4)
        return {};
    const size_t nCount = std::min<size_t>(Le(pData + 2, 2), nData - 4);
    const char* pszPort = pData[0] == KPORT_PROJECTOR1   ? " (projector #1)"
                          : pData[0] == KPORT_PROJECTOR2 ? " (projector #2)"
                                                         : "";
    return Format("port %.2X%s, %zu bytes \"", pData[0], pszPort, nCount) +
           Printable(pData + 4, nCount) + "\"";
}

// The switch key of a request and of an answer of a message number.
constexpr int Req(int nMsg)
{
    return nMsg;
}
constexpr int Ans(int nMsg)
{
    // Bit 0x100 keeps an answer apart from the request of the same number: message 5 gives keys
    // 0x005 and 0x105. A negative number passes unchanged.
    return nMsg < 0 ? nMsg : 0x100 | nMsg;
}

// Fills the summary, and for register and firmware frames also address and count. Each case first
// checks that the payload holds the bytes it reads; if not, or if the message has no case, the
// summary stays empty.
void SummariseController(stFRAMEDESC& desc, const uint8_t* p, size_t n)
{
    // The payload as far as the frame holds it (checksum and end byte excluded).
    const uint8_t* pData = p + 3;
    // Three bytes go before the payload and two after it, so 11 bytes hold 6 of data. Shorter
    // frames count as having none, which keeps the unsigned subtraction from wrapping.
    const size_t nData = n >= 5 ? n - 5 : 0;
    auto Has = [&](size_t nBytes) { return nData >= nBytes; };
    std::string& s = desc.strSummary;
    // Requests and answers share message numbers but not their payloads.
    const bool bAnswer = desc.byCode >= CommandTable::s_byAnswerBase;
    const int nKey = bAnswer ? Ans(CommandTable::MessageOfAnswer(desc.byCode))
                             : Req(CommandTable::MessageOfRequest(desc.byCode));
    switch (nKey)
    {
    case Req(KMSG_READ):
    case Req(KMSG_WRITE):
    case Req(KMSG_FW_DATA):
    case Ans(KMSG_READ):
        if (!Has(6))
            return;
        desc.nAddress = Le(pData, 4);
        desc.nCount = int(Le(pData + 4, 2));
        if (nKey == Req(KMSG_FW_DATA))
            s = Format("%.8X, %d bytes", uint32_t(desc.nAddress), desc.nCount);
        else
        {
            const bool bValues = nKey != Req(KMSG_READ);
            // A cut frame may declare more than it holds: with 8 declared and 10 payload bytes,
            // only the 4 behind address and count are decoded. A read request carries no values,
            // so its full count selects the field names.
            const size_t nHave = bValues ? std::min<size_t>(desc.nCount, nData - 6) : desc.nCount;
            s = Format("%.4X, %d bytes: ", uint32_t(desc.nAddress), desc.nCount) +
                DescribeRegisters(uint32_t(desc.nAddress), bValues ? pData + 6 : nullptr, nHave,
                                  bValues);
        }
        return;
    case Ans(KMSG_FW_DATA):
        // This answer has an address but no count, so nCount stays -1.
        if (Has(4))
            desc.nAddress = Le(pData, 4), s = Format("%.8X", uint32_t(desc.nAddress));
        return;
    case Req(KMSG_SYSTEM):
        if (Has(1))
        {
            const char* pszName = FrameNames::SystemCodeName(pData[0]);
            s = pszName != nullptr ? pszName : Format("code %.2X", pData[0]);
        }
        return;
    case Req(KMSG_CONNECT):
        if (Has(1))
            s = pData[0] == 1 ? "connect" : pData[0] == 0 ? "disconnect" : Format("%.2X", pData[0]);
        return;
    case Ans(KMSG_CONNECT):
        if (Has(1))
            s = pData[0] == 1 ? "connected" : Format("status %.2X", pData[0]);
        return;
    case Ans(KMSG_SYSTEM):
    case Ans(KMSG_WRITE):
    case Ans(KMSG_FW_END):
    case Ans(KMSG_NET_STATUS):
        if (Has(1))
            s = Format("status %.2X", pData[0]);
        return;
    case Req(KMSG_CLOCK_SET):
    case Ans(KMSG_CLOCK_GET):
    case Ans(KMSG_CLOCK_SET):
        if (Has(7))
            s = ClockText(pData);
        return;
    case Req(KMSG_POWER):
        // Bit 0 of the second byte is the switch and bit 7 picks the start mode: 0x81 reads "on,
        // start mode #2", 0x01 "on, start mode #1".
        if (Has(2))
            s = (pData[1] & 0x01) == 0 ? "off"
                                       : Format("on, start mode #%d", (pData[1] & 0x80) ? 2 : 1);
        return;
    case Req(KMSG_MOTOR):
        if (Has(2))
            s = Format("motors %.2X, action %.2X", pData[0], pData[1]);
        return;
    case Req(KMSG_PROJECTOR):
        if (Has(2))
            s = Format("projector %s, code %.2X",
                       pData[0] == 0   ? "group"
                       : pData[0] == 1 ? "#1"
                                       : "#2",
                       pData[1]);
        return;
    case Req(KMSG_MODE):
        if (Has(1))
            s = Format("mode code %.2X", pData[0]);
        return;
    case Req(KMSG_AUDIO):
    case Ans(KMSG_AUDIO):
        // The top bit is the mute flag and the low seven are the level, so 0x8A reads "level 10,
        // muted".
        if (Has(3))
            s = Format("channel %d, level %d%s", pData[0], pData[2] & 0x7F,
                       (pData[2] & 0x80) ? ", muted" : "");
        return;
    case Req(KMSG_EXTTEST):
        // The page sits in the high nibble and the row, counted from one, in the low nibble: 0x23
        // is page 2, row 2.
        if (Has(1))
            s = Format("page %d, row %d", pData[0] >> 4, (pData[0] & 0x0F) - 1);
        return;
    case Req(KMSG_HDMI_ROUTE):
        if (Has(2))
            s = Format("output %d <- input %d", pData[0], pData[1]);
        return;
    case Ans(KMSG_LIVE_STATUS):
        if (Has(16))
            s = "status: " + StatusText(pData, 16);
        return;
    case Ans(KMSG_STATUS):
        if (Has(48))
            s = "status: " + StatusText(pData, 48);
        return;
    case Ans(KMSG_IDENTITY):
        // Two texts of up to 20 characters, at 0 and 24, enclose the four version bytes at 20 to
        // 23.
        if (Has(48))
            s = "\"" + Printable(pData, 20) +
                Format("\", firmware %d.%d.%d.%d, hdmi \"", pData[20], pData[21], pData[22],
                       pData[23]) +
                Printable(pData + 24, 20) + "\"";
        return;
    case Ans(KMSG_IR):
        if (Has(2))
            s = Format("ir %.2X %.2X", pData[0], pData[1]);
        return;
    case Ans(KMSG_PORTDATA):
        s = PortData(pData, nData);
        return;
    default:
        return;
    }
}

// Agent frames have no address byte, so offsets here count from the start byte. The size checks
// cover just the bytes read (8 + 6 = 14 for the search reply), so a frame that lost its tail can
// still get a summary.
void SummariseAgent(stFRAMEDESC& desc, const uint8_t* p, size_t n)
{
    std::string& s = desc.strSummary;
    switch (desc.byCode)
    {
    case KAGENT_SEARCH_REPLY:
        if (n >= 14)
            s = "pc " + HardwareAddress(p + 8);
        return;
    case KAGENT_POLL:
        if (n >= 8)
            s = "controller " + HardwareAddress(p + 2);
        return;
    case KAGENT_POLL_REPLY:
        if (n >= 3)
            s = p[2] == 1 ? "power-off request" : "no request";
        return;
    case KAGENT_NOTICE:
        if (n >= 3)
            s = Format("countdown %d s", p[2]);
        return;
    default:
        return;
    }
}
} // namespace

const char* stFRAMEDESC::Name() const
{
    if (!bFramed)
        return "bytes";
    return pCommand != nullptr ? pCommand->pszName : "unknown";
}

std::string stFRAMEDESC::Verdict() const
{
    if (!bFramed)
        return "not a frame";
    std::string str;
    auto Add = [&](const std::string& strFault)
    {
        if (!str.empty())
            str += ", ";
        str += strFault;
    };
    if (!bAddressOk)
        Add("foreign address byte");
    if (pCommand == nullptr)
        Add("unknown command");
    // Length is judged for known commands only, since an unknown one has no expected length to
    // compare with.
    if (pCommand != nullptr && !bLengthOk)
        Add(nExpectedLength > 0 ? Format("wrong length (should be %d)", nExpectedLength)
                                : std::string("too short"));
    if (!bEndOk)
        Add("bad end byte");
    if (!bChecksumOk)
        Add(Format("bad checksum (should be %.2X)", byChecksum));
    return str;
}

stFRAMEDESC Describe(const uint8_t* p, size_t n, bool bSummary)
{
    stFRAMEDESC desc;
    // The start byte alone decides whether this counts as a frame; the checks below may all fail
    // and it still stays framed.
    if (n < 2 || (p[0] != KordexFrame::s_byStart && p[0] != s_byAgentStart))
        return desc;
    desc.bFramed = true;
    const bool bAgent = p[0] == s_byAgentStart;
    desc.eProto = bAgent ? EProto::Agent : EProto::Controller;
    const size_t nCodeAt = bAgent ? 1 : 2;
    // A two-byte controller frame ends before its command byte: it is returned as framed, with no
    // code and its checks still false.
    if (n <= nCodeAt)
        return desc;
    desc.byCode = p[nCodeAt];
    desc.pCommand = FrameNames::Find(desc.eProto, desc.byCode);
    if (desc.pCommand != nullptr)
    {
        desc.nExpectedLength = desc.pCommand->wLength;
        const size_t nAt = desc.pCommand->byCountAt;
        // The count is added only when both of its bytes are present. With a table length of 11
        // and a declared count of 8, the frame should have 19 bytes.
        if (nAt != 0 && n >= nAt + 2)
            desc.nExpectedLength += int(Le(p + nAt, 2));
        desc.bLengthOk = n == size_t(desc.nExpectedLength);
    }
    // Four bytes are the least that hold start, code, checksum and end; below that the two flags
    // stay false.
    if (n >= 4)
    {
        desc.bEndOk = p[n - 1] == (bAgent ? s_byAgentEnd : KordexFrame::s_byEnd);
        desc.byChecksum = KordexFrame::GetChecksum(int(n), p);
        desc.bChecksumOk = p[n - 2] == desc.byChecksum;
    }
    desc.bAddressOk = bAgent || p[1] == KordexFrame::s_byAddress;
    if (bAgent)
    {
        if (bSummary)
            SummariseAgent(desc, p, n);
    }
    else if (bSummary)
        SummariseController(desc, p, n);
    else if (desc.byCode == 0x8E ? n >= 9
                                 : n >= 11 && (desc.byCode == 0x0A || desc.byCode == 0x0B ||
                                               desc.byCode == 0x0E || desc.byCode == 0x8A))
    {
        // The same address and count the summary would give.
        desc.nAddress = Le(p + 3, 4);
        // Code 0x8E carries an address without a count, hence its minimum of 9 bytes (3 + 4 + 2)
        // against 11 for the others.
        if (desc.byCode != 0x8E)
            desc.nCount = int(Le(p + 7, 2));
    }
    return desc;
}

std::string DescribeRegisters(uint32_t dwAddress, const uint8_t* pData, size_t nCount, bool bValues,
                              int nMaxFields)
{
    // The record is the catalogue's view of the bytes: put the data at its place, read fields.
    static thread_local std::unique_ptr<stKORDEXCONFIG> s_pConfig;
    if (bValues)
    {
        // One record per thread is reused from call to call, so threads do not disturb each other.
        // It must be wiped each time, or values of an earlier call could show through.
        if (!s_pConfig)
            s_pConfig = std::make_unique<stKORDEXCONFIG>();
        std::memset(s_pConfig.get(), 0, sizeof(stKORDEXCONFIG));
        StoreRegisters(s_pConfig.get(), int(nCount), dwAddress, pData);
    }
    const auto& vFields = FieldsByAddress();
    // The search starts at the first field whose address lies in the range; a field that begins
    // earlier and only reaches into it is not listed.
    auto it =
        std::lower_bound(vFields.begin(), vFields.end(), dwAddress,
                         [](const stFIELD* pField, uint32_t dw) { return pField->wAddress < dw; });
    std::string str;
    int nShown = 0, nMore = 0;
    for (; it != vFields.end() && (*it)->wAddress < dwAddress + nCount; ++it)
    {
        const stFIELD& field = **it;
        // A field cut off by the end of the range would show a wrong value. With range 0x10 to
        // 0x13, a two-byte field at 0x13 is skipped and not counted as "more" either.
        if (field.wAddress + field.wBytes > dwAddress + nCount)
            continue;
        // Past the limit fields are only counted: five fields with a limit of 3 give three entries
        // and ", +2 more".
        if (nShown == nMaxFields)
        {
            ++nMore;
            continue;
        }
        if (nShown++ > 0)
            str += ", ";
        str += field.strName;
        if (bValues)
        {
            str += " = " + FieldCatalog::FormatValue(*s_pConfig, field);
            if (field.pszUnit != nullptr && field.pszUnit[0] != 0)
                str += std::string(" ") + field.pszUnit;
        }
    }
    if (nMore > 0)
        str += Format(", +%d more", nMore);
    return str;
}

// Decides in order of certainty: the length from the command table first, then the next start
// byte, then an end byte. The caller takes the returned bytes off the head and calls again; 0
// means it must add more bytes first.
size_t NextPiece(const uint8_t* p, size_t n, bool bFinal)
{
    if (n == 0)
        return 0;
    auto IsStart = [](uint8_t by) { return by == KordexFrame::s_byStart || by == s_byAgentStart; };
    auto NextStart = [&](size_t nFrom)
    {
        for (size_t i = nFrom; i < n; ++i)
            if (IsStart(p[i]))
                return i;
        return n;
    };
    // Stray bytes need no waiting: they run to the next start byte or, without one, to the end of
    // the buffer.
    if (!IsStart(p[0]))
        return NextStart(1);
    const bool bAgent = p[0] == s_byAgentStart;
    const size_t nCodeAt = bAgent ? 1 : 2;
    const uint8_t byEnd = bAgent ? s_byAgentEnd : KordexFrame::s_byEnd;
    const auto* pCommand =
        n > nCodeAt ? FrameNames::Find(bAgent ? EProto::Agent : EProto::Controller, p[nCodeAt])
                    : nullptr;
    size_t nLength = 0;
    if (pCommand != nullptr)
    {
        nLength = pCommand->wLength;
        if (pCommand->byCountAt != 0)
        {
            // Until both count bytes have arrived the total length is unknown, so nothing can be
            // cut yet.
            if (n < size_t(pCommand->byCountAt) + 2)
                return bFinal ? n : 0;
            nLength += Le(p + pCommand->byCountAt, 2);
        }
        if (n < nLength && !bFinal)
            return 0; // its data may hold start bytes: wait for the whole frame
        // An end byte just where the length puts it settles the cut, even if the payload holds
        // start bytes or more frames follow.
        if (n >= nLength && p[nLength - 1] == byEnd)
            return nLength;
    }
    // Unknown command, short frame, or no end byte where the length says: the piece ends
    // before the next start byte, so that the frames behind it keep their own rows.
    const size_t nNext = NextStart(1);
    // The nearer limit wins: for a length of 11, a start byte at 5 cuts after 5 bytes, one at 30
    // cuts after 11.
    if (nNext < n)
        return nLength != 0 ? std::min(nNext, nLength) : nNext;
    // The end byte is wrong here, but the table length still bounds the frame, and what follows
    // becomes a piece of its own.
    if (nLength != 0 && n >= nLength)
        return nLength;
    if (nLength == 0)
    {
        // With no length to go by, the first end byte behind the start closes the piece.
        const uint8_t* pEnd = static_cast<const uint8_t*>(std::memchr(p + 1, byEnd, n - 1));
        if (pEnd != nullptr)
            return size_t(pEnd - p) + 1;
    }
    return bFinal ? n : 0;
}

void TraceFrame(const char* pszHead, const uint8_t* pFrame, int nLength)
{
    // When the first call returns false, the byte dump and the decoding are skipped altogether.
    if (!DebugTrace(true, "%s", pszHead))
        return;
    for (int i = 0; i < nLength; ++i)
        DebugTrace(false, " %.2X", pFrame[i]);
    const stFRAMEDESC desc = Describe(pFrame, size_t(nLength));
    DebugTrace(false, " | %s\n", desc.Name());
}
} // namespace FrameDecode
