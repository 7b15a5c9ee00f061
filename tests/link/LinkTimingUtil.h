#pragma once

#include "link/LinkTiming.h"

namespace LinkTest
{
// For tests that count frames exactly: an answer slowed down by a busy machine is waited for
// up to the frame's own reply timeout, never repeated early. Loss, find and silence limits stay.
inline stLinkTiming Unhurried()
{
    stLinkTiming timing;
    timing.dwReplyFloorMs = timing.dwFirstReplyMs = timing.dwReplyCeilingMs;
    return timing;
}
} // namespace LinkTest
