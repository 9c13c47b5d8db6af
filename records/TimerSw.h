#pragma once
// A passive one-shot millisecond timer: it measures only when its owner calls
// update() or stop(), and its owner polls its state. Not thread-safe: one
// owner thread.
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "records/Clock.h"

class TimerSwError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TimerSw {
public:
    // Compares equal to its integer value.
    enum Status_e : int {
        IDLE = 0,
        RUNNING = 1,
        HALTED = 2,
        EXPIRED = 3,
    };

    explicit TimerSw(std::int64_t limit_ms = 2500, const Clock& clock = SystemClock());

    void start();   // IDLE -> RUNNING from now; no effect in any other state
    void update();  // RUNNING: measure; EXPIRED once elapsed >= limit
    void stop();    // update(), then HALTED whatever the state
    void reset();   // RUNNING from now, whatever the state
    void reload();  // IDLE; limit, start and elapsed kept
    void reload_new_limit(std::int64_t limit_ms = 2500);  // new limit, IDLE

    bool get_expired() const { return _status == EXPIRED; }
    bool get_running() const { return _status == RUNNING; }
    bool get_halted() const { return _status == HALTED; }
    bool get_idle() const { return _status == IDLE; }
    Status_e get_status() const { return _status; }
    // Elapsed time at the last measuring update, whole ms rounded down; 0
    // before the first one.
    std::int64_t get_elapsed_ms() const;
    std::int64_t get_limit_ms() const { return _limit_ns / 1'000'000; }

private:
    static std::int64_t _to_ns(std::int64_t limit_ms);

    const Clock* _clock;
    std::int64_t _limit_ns;
    std::optional<std::int64_t> _started_ns;
    std::optional<std::int64_t> _elapsed_ns;
    Status_e _status = IDLE;
};
