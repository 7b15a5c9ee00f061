#include "protocol/CommandTable.h"

#include <set>

#include <gtest/gtest.h>

#include "protocol/KordexFrame.h"

namespace
{
using namespace CommandTable;

// The table is the one statement of the command set: a message number, a command byte and an
// answer code each belong to one row, and every lookup finds its way back.
TEST(CommandTable, RowsAreUniqueAndTheirLookUpsAgree)
{
    std::set<int> setMsg;
    std::set<uint8_t> setRequest;
    for (const stCOMMANDROW& row : g_aRows)
    {
        SCOPED_TRACE(row.pszAnswerName);
        EXPECT_TRUE(setMsg.insert(row.nMsg).second) << "message number twice";
        ASSERT_LE(row.nMsg, s_byLastMessage);
        EXPECT_EQ(MessageOfAnswer(AnswerCode(row.nMsg)), row.nMsg);
        EXPECT_GE(row.answer.wLength, KordexFrame::s_nOverhead);
        if (!row.bRequest)
        {
            EXPECT_EQ(RequestCode(row.nMsg), 0);
            continue;
        }
        EXPECT_TRUE(setRequest.insert(row.byRequest).second) << "command byte twice";
        EXPECT_LT(row.byRequest, s_byAnswerBase);
        EXPECT_EQ(RequestCode(row.nMsg), row.byRequest);
        EXPECT_EQ(MessageOfRequest(row.byRequest), row.nMsg);
        EXPECT_GE(row.request.wLength, KordexFrame::s_nOverhead);
        // A declared count sits inside the fixed part of the frame, before the checksum.
        if (row.request.byCountAt != 0)
        {
            EXPECT_LE(row.request.byCountAt + 2, row.request.wLength - 2);
        }
    }
    for (int n = 0; n < 256; ++n)
    {
        const auto by = static_cast<uint8_t>(n);
        const int nMsg = MessageOfAnswer(by);
        EXPECT_EQ(nMsg >= 0, KordexFrame::ResponseLength(by) != 0) << n;
        EXPECT_EQ(MessageOfRequest(by) >= 0, KordexFrame::RequestLength(by) != 0) << n;
    }
}

// The walk over a receive buffer: garbage before a frame is skipped in one step, a partial
// frame waits, and an unknown code costs only its start byte.
TEST(CommandTable, TheWalkSkipsToTheNextFrame)
{
    const struct
    {
        const char* pszName;
        std::vector<uint8_t> vBytes;
        size_t nSkip;
        int nLength;
    } aCases[] = {
        {"empty", {}, 0, 0},
        {"a frame", {0xFA, 0x13, 0x90, 0x01, 0x24, 0xFB}, 0, 6},
        {"garbage first", {0x00, 0x55, 0xFA, 0x13, 0x80, 0x10, 0x23, 0xFB}, 2, 6},
        {"partial", {0xFA, 0x13, 0x90, 0x01}, 0, 0},
        // A byte is judged only once five are there.
        {"garbage, then too few to judge", {0x01, 0x02, 0xFA, 0x13, 0x90}, 1, 0},
        {"garbage, then partial", {0x01, 0x02, 0xFA, 0x13, 0x90, 0x01}, 2, 0},
        {"unknown code", {0xFA, 0x13, 0x86, 0xFA, 0x13, 0x90, 0x01, 0x24, 0xFB}, 3, 6},
        {"only garbage", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, 2, 0},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        int nLength = -1;
        EXPECT_EQ(KordexFrame::NextFrame(c.vBytes.data(), c.vBytes.size(), &nLength), c.nSkip);
        EXPECT_EQ(nLength, c.nLength);
    }
}
} // namespace
