// Counting the controller's write answers to a batch of queued writes.
#include <vector>

#include <gtest/gtest.h>

#include "protocol/CommandTable.h"
#include "tools/fleet/CtlWriteAcks.h"

// A write tried again can be answered twice; the count must stay at the batch's size, or the
// import would report writes past the batch as confirmed and print a negative missing count.
TEST(CtlWriteAcks, CountsWriteAnswersUpToTheBatch)
{
    const struct
    {
        const char* pszName;
        size_t nWrites;
        std::vector<int> vAnswers;
        size_t nCount;
        bool bDone;
    } aCases[] = {
        {"none yet", 3, {}, 0, false},
        {"other answers do not count", 2, {KMSG_STATUS, KMSG_WRITE, KMSG_IDENTITY}, 1, false},
        {"every write answered", 2, {KMSG_WRITE, KMSG_STATUS, KMSG_WRITE}, 2, true},
        {"answered twice stays at the batch", 2, {KMSG_WRITE, KMSG_WRITE, KMSG_WRITE}, 2, true},
        {"an empty batch is done at once", 0, {KMSG_WRITE}, 0, true},
    };
    for (const auto& c : aCases)
    {
        CCtlWriteAcks acks(0, c.nWrites);
        for (int nMsg : c.vAnswers)
            acks.Take(nMsg);
        EXPECT_EQ(acks.Count(), c.nCount) << c.pszName;
        EXPECT_EQ(acks.IsDone(), c.bDone) << c.pszName;
    }
}
