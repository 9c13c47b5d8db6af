/*
 * Measures time against a limit as a small state machine: start moves IDLE to RUNNING, and only
 * update, called directly or through stop, refreshes the elapsed time and can set EXPIRED.
 */
#include "records/TimerSw.h"

#include <limits>

std::int64_t TimerSw::_to_ns(std::int64_t limit_ms) {
    // Saturates instead of overflowing: such a limit is "never" either way.
    constexpr std::int64_t max_ms = std::numeric_limits<std::int64_t>::max() / 1'000'000;
    if (limit_ms > max_ms) return std::numeric_limits<std::int64_t>::max();
    if (limit_ms < -max_ms) return -max_ms * 1'000'000;
    return limit_ms * 1'000'000;
}

// Keeps only the clock's address, so the clock must outlive the timer.
TimerSw::TimerSw(std::int64_t limit_ms, const Clock& clock) : _clock(&clock), _limit_ns(_to_ns(limit_ms)) {}

void TimerSw::start() {
    if (_status != IDLE) return;
    _started_ns = _clock->monotonic_ns();
    _status = RUNNING;
}

void TimerSw::update() {
    if (_status != RUNNING || !_started_ns) return;
    _elapsed_ns = _clock->monotonic_ns() - *_started_ns;
    if (*_elapsed_ns >= _limit_ns) _status = EXPIRED;
}

void TimerSw::stop() {
    // Has to come first: update does nothing once the status is HALTED.
    update();
    _status = HALTED;
}

// Restarts from any state, unlike start; the old elapsed time stays until the next update.
void TimerSw::reset() {
    _status = RUNNING;
    _started_ns = _clock->monotonic_ns();
}

void TimerSw::reload() { _status = IDLE; }

void TimerSw::reload_new_limit(std::int64_t limit_ms) {
    _limit_ns = _to_ns(limit_ms);
    _status = IDLE;
}

std::int64_t TimerSw::get_elapsed_ms() const { return _elapsed_ns ? *_elapsed_ns / 1'000'000 : 0; }
