#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The controller's command set, stated once. Each row is one message number: the request the
// utility sends (if any), the answer or report the controller sends back, their names and their
// shapes. The frame codec takes its lengths from here, the builders their command bytes, the
// dispatchers (the utility's, the controller model's, the trace decoder's) their message
// numbers, and the traces, the traffic view and the captures' dissector their names.

// Message numbers (answer code = 0x80 + number). They are what the links match answers by and
// what the dispatcher reports.
enum : int
{
    KMSG_SYSTEM = 0x00,
    KMSG_LIVE_STATUS = 0x01, // the controller's own live status report
    KMSG_STATUS = 0x02,
    KMSG_LEVELS = 0x03,     // the seven audio levels, reported on their own
    KMSG_NET_STATUS = 0x04, // the monitoring managers' link byte
    KMSG_IDENTITY = 0x05,
    KMSG_READ = 0x0A,
    KMSG_WRITE = 0x0B,
    KMSG_CLOCK_GET = 0x0C,
    KMSG_CLOCK_SET = 0x0D,
    KMSG_FW_DATA = 0x0E,
    KMSG_FW_END = 0x0F,
    KMSG_CONNECT = 0x10,
    KMSG_POWER = 0x11,
    KMSG_MOTOR = 0x12,
    KMSG_PROJECTOR = 0x15,
    KMSG_MODE = 0x16,
    KMSG_AUDIO = 0x17,
    KMSG_NOTICE_98 = 0x18,
    KMSG_NOTICE_9A = 0x1A,
    KMSG_NOTICE_9B = 0x1B,
    KMSG_NOTICE_9E = 0x1E,
    KMSG_SAVER = 0x1F,
    KMSG_IR = 0x20,
    KMSG_EXTTEST = 0x21,
    KMSG_NOTICE_A2 = 0x22,
    KMSG_NOTICE_A3 = 0x23,
    KMSG_NOTICE_A8 = 0x28,
    KMSG_NOTICE_A9 = 0x29,
    KMSG_HDMI_ROUTE = 0x2A,
    KMSG_NOTICE_AE = 0x2E,
    KMSG_NOTICE_AF = 0x2F,
    KMSG_PORTDATA = 0x30,
    // Not a controller command: a register read for a merged write (WriteOwned) was answered
    // and stored, the write with the caller's bits is on its way. Result: the register address
    // in the low 16 bits, the count of registers above them. The program shows the fields of
    // those registers anew, since another program may have changed them.
    KMSG_MERGED_READ = 0x100,
};

// System codes of command 0x40.
enum : uint8_t
{
    KSYS_KEEPALIVE = 0x00,
    KSYS_APPLY = 0x01,
    KSYS_FACTORY_SHIPMENT = 0x02,
    KSYS_FACTORY_RESET = 0x03,
    KSYS_USERFACTORY_CLEAR = 0x04,
    KSYS_USERFACTORY_SAVE = 0x05,
    KSYS_HDMI_RESET = 0x13,
};

// Status bytes of the answers: the usual result, and those that say more.
enum : uint8_t
{
    KANSWER_OK = 0x00,
    KANSWER_FAILED = 0x01,
    // The system answer's bit: the user's factory-reset settings were saved, removed or dropped.
    KANSWER_FACTORY_DATA = 0x10,
    // The IR notice's status: a code was learned, codes were cleared.
    KANSWER_IR_LEARNED = 0x02,
    KANSWER_IR_CLEARED = 0x41,
};

// Ports whose data the controller forwards (port-data records: port, 16-bit length, bytes).
enum : uint8_t
{
    KPORT_PROJECTOR1 = 0x20,
    KPORT_PROJECTOR2 = 0x40,
};

// Codes of the projector command (0x55): the live codes of the controller test page, the test
// codes of the stored command entries, and the two queries.
enum : uint8_t
{
    KPROJ_POWER_OFF = 0x00,
    KPROJ_POWER_ON = 0x01,
    KPROJ_INPUT_BASE = 0x10, // + input 1..4
    KPROJ_PICTURE_CUT = 0x21,
    KPROJ_PICTURE_SHOW = 0x22,
    KPROJ_TEST_POWER_OFF = 0x80,
    KPROJ_TEST_POWER_ON = 0x81,
    KPROJ_TEST_INPUT_BASE = 0x90, // + input 1..4
    KPROJ_TEST_PICTURE_SHOW = 0xA1,
    KPROJ_TEST_PICTURE_CUT = 0xA2,
    KPROJ_QUERY_POWER = 0xB1,
    KPROJ_QUERY_LAMP = 0xB2,
};

// The agent's frames (FC command payload checksum FD).
enum : uint8_t
{
    KAGENT_SEARCH = 0x10,
    KAGENT_POLL = 0x11,
    KAGENT_NOTICE = 0x12,
    KAGENT_SEARCH_REPLY = 0x50,
    KAGENT_POLL_REPLY = 0x51,
};

namespace CommandTable
{
// The response code of a message number, and back (-1 for a byte that is no answer code).
constexpr uint8_t s_byAnswerBase = 0x80;
constexpr uint8_t s_byLastMessage = 0x30;
constexpr uint8_t AnswerCode(int nMsg)
{
    return static_cast<uint8_t>(s_byAnswerBase + nMsg);
}

// A frame's shape: its total length, and where a declared 16-bit little-endian data count
// sits (0: none); a frame with a count is that much longer.
struct stSHAPE
{
    uint16_t wLength = 0;
    uint8_t byCountAt = 0;
};

struct stCOMMANDROW
{
    int nMsg;
    bool bRequest;     // the utility sends it; otherwise the controller reports on its own
    uint8_t byRequest; // the command byte, when bRequest
    const char* pszName;
    stSHAPE request;
    const char* pszAnswerName;
    stSHAPE answer;
};

// Answers carry the request's name with "answer"; the controller's own reports have their own.
inline constexpr stCOMMANDROW g_aRows[] = {
    {KMSG_SYSTEM, true, 0x40, "system", {6}, "system answer", {6}},
    {KMSG_LIVE_STATUS, false, 0, nullptr, {}, "status report", {21}},
    {KMSG_STATUS, true, 0x42, "status request", {5}, "status answer", {54}},
    {KMSG_LEVELS, false, 0, nullptr, {}, "audio status report", {13}},
    {KMSG_NET_STATUS, false, 0, nullptr, {}, "status byte report", {6}},
    {KMSG_IDENTITY, true, 0x45, "identity request", {5}, "identity answer", {53}},
    {KMSG_READ, true, 0x0A, "read block", {11}, "read block answer", {11, 7}},
    {KMSG_WRITE, true, 0x0B, "write block", {11, 7}, "write block answer", {6}},
    {KMSG_CLOCK_GET, true, 0x4C, "clock request", {5}, "clock answer", {12}},
    {KMSG_CLOCK_SET, true, 0x4D, "set clock", {12}, "set clock answer", {12}},
    {KMSG_FW_DATA, true, 0x0E, "firmware data", {11, 7}, "firmware data answer", {11}},
    {KMSG_FW_END, true, 0x0F, "firmware end", {9}, "firmware end answer", {6}},
    {KMSG_CONNECT, true, 0x50, "connect", {6}, "connect answer", {6}},
    {KMSG_POWER, true, 0x51, "system power", {7}, "system power answer", {7}},
    {KMSG_MOTOR, true, 0x52, "screen motor", {7}, "screen motor answer", {7}},
    {KMSG_PROJECTOR, true, 0x55, "projector command", {7}, "projector command answer", {7}},
    {KMSG_MODE, true, 0x56, "mode select", {7}, "mode select answer", {7}},
    {KMSG_AUDIO, true, 0x57, "audio level", {8}, "audio level answer", {8}},
    {KMSG_NOTICE_98, false, 0, nullptr, {}, "notice 98", {6}},
    {KMSG_NOTICE_9A, false, 0, nullptr, {}, "notice 9A", {7}},
    {KMSG_NOTICE_9B, false, 0, nullptr, {}, "notice 9B", {7}},
    {KMSG_NOTICE_9E, false, 0, nullptr, {}, "notice 9E", {10}},
    {KMSG_SAVER, true, 0x5F, "saver preview", {6}, "saver preview answer", {6}},
    {KMSG_IR, true, 0x60, "ir learning", {7}, "ir notice", {7}},
    {KMSG_EXTTEST, true, 0x61, "external protocol test", {6}, "external protocol test answer", {5}},
    {KMSG_NOTICE_A2, false, 0, nullptr, {}, "notice A2", {5}},
    {KMSG_NOTICE_A3, false, 0, nullptr, {}, "notice A3", {5}},
    {KMSG_NOTICE_A8, false, 0, nullptr, {}, "notice A8", {5}},
    {KMSG_NOTICE_A9, false, 0, nullptr, {}, "notice A9", {5}},
    {KMSG_HDMI_ROUTE, true, 0x6A, "hdmi route", {7}, "hdmi route answer", {5}},
    {KMSG_NOTICE_AE, false, 0, nullptr, {}, "notice AE", {5}},
    {KMSG_NOTICE_AF, false, 0, nullptr, {}, "notice AF", {5}},
    {KMSG_PORTDATA, false, 0, nullptr, {}, "port data", {9, 5}},
};

struct stAGENTROW
{
    uint8_t byCode;
    bool bFromAgent; // a request of the agent; otherwise the controller's reply
    const char* pszName;
    uint16_t wLength;
};
inline constexpr stAGENTROW g_aAgentRows[] = {
    {KAGENT_SEARCH, true, "agent search", 4},
    {KAGENT_SEARCH_REPLY, false, "agent search reply", 18},
    {KAGENT_POLL, true, "agent poll", 10},
    {KAGENT_POLL_REPLY, false, "agent poll reply", 5},
    {KAGENT_NOTICE, true, "agent shutdown notice", 5},
};
// The length of an agent frame sent by the agent (bFromAgent) or by the controller; 0 for a
// code that is none.
constexpr int AgentLength(uint8_t byCode, bool bFromAgent)
{
    for (const stAGENTROW& row : g_aAgentRows)
        if (row.byCode == byCode && row.bFromAgent == bFromAgent)
            return row.wLength;
    return 0;
}

struct stSYSCODE
{
    uint8_t byCode;
    const char* pszName;
};
inline constexpr stSYSCODE g_aSystemCodes[] = {
    {KSYS_KEEPALIVE, "keep-alive"},
    {KSYS_APPLY, "apply"},
    {KSYS_FACTORY_SHIPMENT, "factory shipment"},
    {KSYS_FACTORY_RESET, "factory reset"},
    {KSYS_USERFACTORY_CLEAR, "clear user factory data"},
    {KSYS_USERFACTORY_SAVE, "save user factory data"},
    {KSYS_HDMI_RESET, "hdmi chip reset"},
};

// A clock that was never set reports these in its first three bytes (year, month, day).
inline constexpr uint8_t g_abyClockUnset[3] = {0xC1, 0xC2, 0xC3};
// The three-byte code of the RTC enable form of the clock command.
inline constexpr uint8_t g_abyRtcEnableCode[3] = {0x52, 0x54, 0x43};

// The row of a message number, or nullptr.
constexpr const stCOMMANDROW* Row(int nMsg)
{
    for (const stCOMMANDROW& row : g_aRows)
        if (row.nMsg == nMsg)
            return &row;
    return nullptr;
}
// The command byte of a request by its message number (0 for a message the utility never
// sends).
constexpr uint8_t RequestCode(int nMsg)
{
    const stCOMMANDROW* pRow = Row(nMsg);
    return pRow != nullptr && pRow->bRequest ? pRow->byRequest : 0;
}
// The message number of a request's command byte, -1 for a byte that is no command.
constexpr int MessageOfRequest(uint8_t byCommand)
{
    for (const stCOMMANDROW& row : g_aRows)
        if (row.bRequest && row.byRequest == byCommand)
            return row.nMsg;
    return -1;
}
// The message number of an answer code, -1 for a byte that is no answer.
constexpr int MessageOfAnswer(uint8_t byCode)
{
    const int nMsg = static_cast<uint8_t>(byCode - s_byAnswerBase);
    return nMsg <= s_byLastMessage && Row(nMsg) != nullptr ? nMsg : -1;
}
} // namespace CommandTable
