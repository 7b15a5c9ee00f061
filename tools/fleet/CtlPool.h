#pragma once

#include <cstddef>
#include <functional>

// kordexctl's one worker pool for fleet work: units nBegin..nEnd-1 handed out one at a time to
// at most nJobs threads (at least one). fnDone, when given, is told how many units are done of
// how many, one call at a time, after each unit.
namespace CtlPool
{
void Run(size_t nBegin, size_t nEnd, int nJobs, const std::function<void(size_t)>& fnUnit,
         const std::function<void(size_t, size_t)>& fnDone = nullptr);
} // namespace CtlPool
