#pragma once
// The one source of time for every time-out, timer and date stamp, so tests can
// drive time forward without sleeping.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>

class Clock {
public:
    using wall_time = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    // Monotonic nanoseconds from an arbitrary origin.
    virtual std::int64_t monotonic_ns() const = 0;
    virtual wall_time wall_now() const = 0;

    std::int64_t monotonic_ms() const { return monotonic_ns() / 1'000'000; }
    double monotonic_s() const { return static_cast<double>(monotonic_ns()) / 1e9; }
    // The wall clock broken down in the local time zone.
    std::tm local_now() const;
};

// The process clock: steady_clock and system_clock.
const Clock& SystemClock();

// A clock read at most once per step of a polled loop: the first read after
// next_step() reads the underlying clock, every later read of the step gives
// that same time. Clock reads are a large part of a busy loop's cost, and one
// time per step is all its time-outs need. One owner thread.
class StepClock final : public Clock {
public:
    explicit StepClock(const Clock& base) : _base(base) {}
    std::int64_t monotonic_ns() const override {
        if (!_fresh) {
            _now_ns = _base.monotonic_ns();
            _fresh = true;
        }
        return _now_ns;
    }
    wall_time wall_now() const override { return _base.wall_now(); }
    // The next read takes a new time.
    void next_step() { _fresh = false; }

private:
    const Clock& _base;
    mutable std::int64_t _now_ns = 0;
    mutable bool _fresh = false;
};

// A clock that moves only when told to. Safe to advance from one thread while
// another reads it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t start_ns = 1'000'000'000,
                       wall_time wall = wall_time{std::chrono::seconds{1'700'000'000}})
        : _ns(start_ns), _wall_ns(wall.time_since_epoch().count()) {}

    std::int64_t monotonic_ns() const override { return _ns.load(std::memory_order_acquire); }
    wall_time wall_now() const override {
        return wall_time{wall_time::duration{_wall_ns.load(std::memory_order_acquire)}};
    }

    // Advances both clocks together, as real time would.
    void advance_ms(std::int64_t ms) { advance_ns(ms * 1'000'000); }
    void advance_ns(std::int64_t ns) {
        _ns.fetch_add(ns, std::memory_order_acq_rel);
        _wall_ns.fetch_add(std::chrono::duration_cast<wall_time::duration>(std::chrono::nanoseconds{ns}).count(),
                           std::memory_order_acq_rel);
    }
    void set_wall(wall_time t) { _wall_ns.store(t.time_since_epoch().count(), std::memory_order_release); }

private:
    std::atomic<std::int64_t> _ns;
    std::atomic<wall_time::rep> _wall_ns;
};
