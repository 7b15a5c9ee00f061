#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// Where the controller model takes the time for what runs on by itself: a motor's travel and
// the running clock. The stand-in controller keeps the steady clock; a test hands the model a
// clock it moves on itself, so that a short travel cannot end unseen while the test is stalled.
class IDeviceClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~IDeviceClock() = default;
    virtual TimePoint Now() const = 0;
};

class CSteadyDeviceClock final : public IDeviceClock
{
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
};

// Stands still until it is moved on; readable from any thread.
class CManualDeviceClock final : public IDeviceClock
{
public:
    TimePoint Now() const override { return TimePoint(std::chrono::nanoseconds(m_nNow.load())); }
    void Advance(std::chrono::nanoseconds duration) { m_nNow += duration.count(); }

private:
    std::atomic<int64_t> m_nNow{0};
};
