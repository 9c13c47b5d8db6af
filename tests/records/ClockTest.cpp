/*
 * Checks that advancing FakeClock moves both of its times by the same amount, and that a later
 * SystemClock reading is never below an earlier one.
 */
#include "records/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, FakeClockMovesMonotonicAndWallTogether) {
    FakeClock clock;
    const auto ns0 = clock.monotonic_ns();
    const auto wall0 = clock.wall_now();
    clock.advance_ms(1500);
    EXPECT_EQ(clock.monotonic_ns() - ns0, 1'500'000'000);
    EXPECT_EQ(clock.wall_now() - wall0, std::chrono::milliseconds{1500});
}

TEST(Clock, SystemClockIsMonotonic) {
    const auto a = SystemClock().monotonic_ns();
    const auto b = SystemClock().monotonic_ns();
    EXPECT_LE(a, b);
}
