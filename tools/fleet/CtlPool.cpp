/*
 * Runs a range of units on threads that draw the next index from a shared counter, so a slow unit
 * holds up just its own thread, and returns when all threads have ended.
 */
#include "tools/fleet/CtlPool.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace CtlPool
{
void Run(size_t nBegin, size_t nEnd, int nJobs, const std::function<void(size_t)>& fnUnit,
         const std::function<void(size_t, size_t)>& fnDone)
{
    if (nEnd <= nBegin)
        return;
    std::atomic<size_t> nNext{nBegin};
    std::mutex mtxDone;
    size_t nDone = 0;
    auto worker = [&]
    {
        for (size_t i = nNext++; i < nEnd; i = nNext++)
        {
            fnUnit(i);
            if (!fnDone)
                continue;
            // Counting and reporting under one lock keeps the reported numbers rising by one.
            std::lock_guard<std::mutex> lock(mtxDone);
            fnDone(++nDone, nEnd - nBegin);
        }
    };
    std::vector<std::thread> vThreads;
    // 8 jobs for 3 units start 3 threads; 0 jobs start 1.
    const size_t nThreads =
        std::min<size_t>(static_cast<size_t>(std::max(nJobs, 1)), nEnd - nBegin);
    for (size_t i = 0; i < nThreads; ++i)
        vThreads.emplace_back(worker);
    for (std::thread& th : vThreads)
        th.join();
}
} // namespace CtlPool
