/*
 * Implements local time for any Clock on top of its wall_now, so a fake clock's date follows too,
 * and supplies the real process clock.
 */
#include "records/Clock.h"

std::tm Clock::local_now() const {
    std::time_t t = std::chrono::system_clock::to_time_t(wall_now());
    std::tm out{};
    // Fills the caller's own struct, unlike localtime with its shared buffer.
    localtime_r(&t, &out);
    return out;
}

namespace {
class RealClock final : public Clock {
public:
    std::int64_t monotonic_ns() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    wall_time wall_now() const override { return std::chrono::system_clock::now(); }
};
}  // namespace

const Clock& SystemClock() {
    static const RealClock clock;
    return clock;
}
