/*
 * Translates between the 128 stored bytes of an external protocol row and the choices and text a
 * user works with. ShowRow decodes a row for display, BuildRow encodes choices and data into
 * bytes, and DescribeRow decodes a row into a log line. They share the constant tables below, in
 * which ports carry their own codes while the serial lists go by position. No state is kept
 * between calls.
 */
#include "protocol/ExtProtocol.h"

#include <algorithm>
#include <cstdio>

#include "protocol/CommandText.h"

namespace ExtProtocol
{
namespace
{
// In list order, not code order, so a stored port byte has to be searched for and cannot serve as
// an index.
constexpr stCODE s_aPorts[] = {
    {1, "RS485", "rs485"},
    {3, "RS232", "rs232"},
    {6, "PROJ", "proj"},
    {2, "PAD", "pad"},
    {0, "SYSTEM", "system"},
};

// The codes jump from 39 to 52, so position and code part there: element 40 is RTC1 RUN with code
// 52.
constexpr stCODE s_aTriggers[] = {
    {0, "NO MAPPING", "no_mapping"},
    {1, "POWER OFF", "power_off"},
    {2, "POWER ON", "power_on"},
    {3, "MODE 1", "mode1"},
    {4, "MODE 2", "mode2"},
    {5, "MODE 3", "mode3"},
    {6, "MODE 4", "mode4"},
    {7, "MODE 5", "mode5"},
    {8, "PC ON", "pc_on"},
    {9, "PC OFF", "pc_off"},
    {10, "PROJ ON", "proj_on"},
    {11, "PROJ OFF", "proj_off"},
    {12, "PROJ IN1", "proj_in1"},
    {13, "PROJ IN2", "proj_in2"},
    {14, "PROJ IN3", "proj_in3"},
    {15, "PROJ IN4", "proj_in4"},
    {16, "PROJ SHOW", "proj_show"},
    {17, "PROJ CUT", "proj_cut"},
    {18, "MOTOR1 UP", "motor1_up"},
    {19, "MOTOR1 STOP", "motor1_stop"},
    {20, "MOTOR1 DOWN", "motor1_down"},
    {21, "MOTOR2 UP", "motor2_up"},
    {22, "MOTOR2 STOP", "motor2_stop"},
    {23, "MOTOR2 DOWN", "motor2_down"},
    {24, "PROJ1 ON", "proj1_on"},
    {25, "PROJ1 OFF", "proj1_off"},
    {26, "PROJ1 IN1", "proj1_in1"},
    {27, "PROJ1 IN2", "proj1_in2"},
    {28, "PROJ1 IN3", "proj1_in3"},
    {29, "PROJ1 IN4", "proj1_in4"},
    {30, "PROJ1 SHOW", "proj1_show"},
    {31, "PROJ1 CUT", "proj1_cut"},
    {32, "PROJ2 ON", "proj2_on"},
    {33, "PROJ2 OFF", "proj2_off"},
    {34, "PROJ2 IN1", "proj2_in1"},
    {35, "PROJ2 IN2", "proj2_in2"},
    {36, "PROJ2 IN3", "proj2_in3"},
    {37, "PROJ2 IN4", "proj2_in4"},
    {38, "PROJ2 SHOW", "proj2_show"},
    {39, "PROJ2 CUT", "proj2_cut"},
    {52, "RTC1 RUN", "rtc1_run"},
    {53, "RTC2 RUN", "rtc2_run"},
    {54, "RTC3 RUN", "rtc3_run"},
    {55, "RTC4 RUN", "rtc4_run"},
    {56, "RTC5 RUN", "rtc5_run"},
    {57, "RTC6 RUN", "rtc6_run"},
    {58, "RTC7 RUN", "rtc7_run"},
    {59, "RTC8 RUN", "rtc8_run"},
};

// The stored byte is the position in this list (4 is 9600), so reordering it would change what
// stored rows mean.
constexpr int32_t s_anBauds[s_nBaudRates] = {600,   1200,  2400,  4800,   9600,   14400,  19200,
                                            28800, 38400, 56000, 57600, 115200, 128000, 256000};
constexpr const char* s_apszDataBits[] = {"8", "9"};
constexpr const char* s_apszStopBits[] = {"1", "0.5", "2", "1.5"};
// A row keeps parity in two bits, so the value 3 can occur without a text here and must be caught
// before indexing.
constexpr const char* s_apszParity[] = {"NONE", "ODD", "EVEN"};

bool IsPort(int32_t nCode)
{
    return std::any_of(std::begin(s_aPorts), std::end(s_aPorts),
                       [nCode](const stCODE& port) { return port.nCode == nCode; });
}

const char* PortText(int32_t nCode)
{
    for (const stCODE& port : s_aPorts)
        if (port.nCode == nCode)
            return port.pszText;
    return nullptr;
}
} // namespace

std::span<const stCODE> Ports()
{
    return s_aPorts;
}
std::span<const stCODE> Triggers()
{
    return s_aTriggers;
}
std::span<const int32_t> BaudRates()
{
    return s_anBauds;
}
std::span<const char* const> DataBitsTexts()
{
    return s_apszDataBits;
}
std::span<const char* const> StopBitsTexts()
{
    return s_apszStopBits;
}
std::span<const char* const> ParityTexts()
{
    return s_apszParity;
}

stROWVIEW ShowRow(std::span<const uint8_t, s_nRowBytes> row)
{
    stROWVIEW view;
    if (IsPort(row[0]))
        view.nPort = row[0];
    // Above the baud rates the serial settings were never set: none of the four lists shows
    // a choice (the other bits of the row are no settings then).
    if (row[1] < s_nBaudRates)
    {
        view.nBaud = row[1];
        // Bit 0 holds the data bits, bits 1-2 the stop bits and bits 3-4 the parity. For example
        // 0x0C gives the indexes 0, 2 and 1: 8 data bits, 2 stop bits, ODD.
        view.nDataBits = row[2] & 0x01;
        view.nStopBits = row[2] >> 1 & 0x03;
        if (const int nParity = row[2] >> 3 & 0x03; nParity < int(std::size(s_apszParity)))
            view.nParity = nParity;
    }
    // The check keeps subspan inside the row; a length above 124, such as 0xFF, leaves the text
    // empty.
    if (row[3] <= s_nDataBytes)
        view.strText = CommandText::Format(row.subspan(4, row[3]), false);
    return view;
}

RowImage BuildRow(const stROWCHOICE& choice, std::span<const uint8_t> data, uint8_t byStoredPort)
{
    RowImage image;
    image.fill(s_byUnset);
    image[0] = choice.nPort ? static_cast<uint8_t>(*choice.nPort) : byStoredPort;
    image[1] = choice.nBaud ? static_cast<uint8_t>(*choice.nBaud) : s_byUnset;
    image[2] = static_cast<uint8_t>((choice.nDataBits.value_or(0) & 0x01) |
                                    (choice.nStopBits.value_or(0) & 0x03) << 1 |
                                    (choice.nParity.value_or(0) & 0x03) << 3);
    // The 4 header bytes and 124 data bytes exactly fill the row, so without this cap the copy
    // would run past the image. With no data the length is stored as 0, not 0xFF.
    const size_t nCount = std::min(data.size(), s_nDataBytes);
    image[3] = static_cast<uint8_t>(nCount);
    std::copy_n(data.begin(), nCount, image.begin() + 4);
    return image;
}

std::string DescribeRow(std::span<const uint8_t, s_nRowBytes> row)
{
    char szHead[96];
    const char* pszPort = PortText(row[0]);
    // Declared outside the branch because pszPort may still point into it when the head is
    // formatted.
    char szPort[8];
    if (pszPort == nullptr)
    {
        std::snprintf(szPort, sizeof szPort, "%.2X", row[0]);
        pszPort = szPort;
    }
    // A row starting 03 04 00 gives "port RS232, 9600 baud 8-1-NONE".
    if (row[1] < s_nBaudRates)
        std::snprintf(szHead, sizeof szHead, "port %s, %d baud %s-%s-%s", pszPort,
                      s_anBauds[row[1]], s_apszDataBits[row[2] & 0x01],
                      s_apszStopBits[row[2] >> 1 & 0x03],
                      (row[2] >> 3 & 0x03) < 3 ? s_apszParity[row[2] >> 3 & 0x03] : "?");
    else
        std::snprintf(szHead, sizeof szHead, "port %s, serial not set", pszPort);
    std::string strLine = szHead;
    if (row[3] > s_nDataBytes)
        return strLine + ", no data";
    char szCount[32];
    std::snprintf(szCount, sizeof szCount, ", %d bytes:", row[3]);
    strLine += szCount;
    if (row[3] != 0)
        strLine += ' ' + CommandText::Format(row.subspan(4, row[3]), false);
    return strLine;
}
uint8_t RowPort(std::span<const uint8_t> row)
{
    return row.empty() ? s_byUnset : row[0];
}

std::vector<uint8_t> RowData(std::span<const uint8_t> row)
{
    // A length past what a row holds (0xFF: never set) says there is no data.
    if (row.size() < 4 || row[3] > s_nDataBytes)
        return {};
    // The span may be shorter than a full row: 10 bytes with a length byte of 20 yield the 6 data
    // bytes present. The size check above keeps the subtraction from wrapping.
    const size_t nLength = std::min<size_t>(row[3], row.size() - 4);
    return std::vector<uint8_t>(row.begin() + 4, row.begin() + 4 + std::ptrdiff_t(nLength));
}
} // namespace ExtProtocol
