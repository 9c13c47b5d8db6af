/*
 * Drives the software timer through short scripts and checks its state and measured time at the
 * end. A fake clock supplies the time, so nothing waits and a limit can be hit to the millisecond.
 * The rows show that time is measured when update or stop is called, that expired and halted
 * persist until a reset or reload, and that reset runs again at once while reload goes back to
 * idle.
 */
#include "records/TimerSw.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using S = TimerSw::Status_e;

// Each row: a script of (ms to advance, operation) steps from a fresh 1000 ms
// timer, and the state and elapsed ms it must end with.
TEST(TimerSw, StateMachine) {
    struct Step {
        std::int64_t advance_ms;
        char op;  // s start, u update, p stop, r reset, l reload, n reload_new_limit(), N reload_new_limit(0)
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        S state;
        std::int64_t elapsed_ms;
    };
    // The limit itself counts as expired: 999 ms still runs and 1000 ms does not. The operation
    // '-' matches no case below, so that step just moves the clock, which is why the timer still
    // reports RUNNING and 0 after 5000 ms. A second start does not move the starting point: 600 +
    // 400 reaches the limit. Stopping at 1500 ms gives HALTED, not EXPIRED, although the limit has
    // passed.
    const Row rows[] = {
        {"new", {}, S::IDLE, 0},
        {"update while idle does nothing", {{0, 's'}, {0, 'l'}, {5000, 'u'}}, S::IDLE, 0},
        {"running below the limit", {{0, 's'}, {999, 'u'}}, S::RUNNING, 999},
        {"exactly at the limit expires", {{0, 's'}, {1000, 'u'}}, S::EXPIRED, 1000},
        {"expiry noticed only at update", {{0, 's'}, {5000, '-'}}, S::RUNNING, 0},
        {"reload then start begins anew", {{0, 's'}, {5000, 'l'}, {0, 's'}, {10, 'u'}}, S::RUNNING, 10},
        {"start keeps the first start", {{0, 's'}, {600, 's'}, {400, 'u'}}, S::EXPIRED, 1000},
        {"reset restarts from now", {{0, 's'}, {600, 'r'}, {400, 'u'}}, S::RUNNING, 400},
        {"expired is sticky", {{0, 's'}, {1000, 'u'}, {0, 's'}, {500, 'u'}}, S::EXPIRED, 1000},
        {"stop on idle halts without measuring", {{0, 'p'}}, S::HALTED, 0},
        {"stop past the limit halts", {{0, 's'}, {1500, 'p'}}, S::HALTED, 1500},
        {"update after halt changes nothing", {{0, 's'}, {100, 'p'}, {2000, 'u'}}, S::HALTED, 100},
        {"start after halt does nothing", {{0, 's'}, {100, 'p'}, {0, 's'}}, S::HALTED, 100},
        {"reset leaves expired", {{0, 's'}, {1000, 'u'}, {0, 'r'}, {10, 'u'}}, S::RUNNING, 10},
        {"reset leaves halted", {{0, 'p'}, {0, 'r'}, {999, 'u'}}, S::RUNNING, 999},
        {"reload keeps the limit", {{0, 's'}, {0, 'l'}, {0, 's'}, {1000, 'u'}}, S::EXPIRED, 1000},
        {"default new limit is 2500", {{0, 'n'}, {0, 's'}, {2499, 'u'}}, S::RUNNING, 2499},
        {"default new limit expires at 2500", {{0, 'n'}, {0, 's'}, {2500, 'u'}}, S::EXPIRED, 2500},
        {"zero limit expires at first update", {{0, 'N'}, {0, 's'}, {0, 'u'}}, S::EXPIRED, 0},
    };
    for (const auto& r : rows) {
        FakeClock clock;
        TimerSw t(1000, clock);
        for (const auto& st : r.steps) {
            // Time moves before the operation, so {400, 'u'} means an update made 400 ms after the
            // previous step.
            clock.advance_ms(st.advance_ms);
            switch (st.op) {
                case 's': t.start(); break;
                case 'u': t.update(); break;
                case 'p': t.stop(); break;
                case 'r': t.reset(); break;
                case 'l': t.reload(); break;
                case 'n': t.reload_new_limit(); break;
                case 'N': t.reload_new_limit(0); break;
            }
        }
        EXPECT_EQ(t.get_status(), r.state) << r.name;
        EXPECT_EQ(t.get_elapsed_ms(), r.elapsed_ms) << r.name;
        // Each of the four queries is compared with the state, so exactly one of them may be true.
        EXPECT_EQ(t.get_expired(), r.state == S::EXPIRED) << r.name;
        EXPECT_EQ(t.get_halted(), r.state == S::HALTED) << r.name;
        EXPECT_EQ(t.get_running(), r.state == S::RUNNING) << r.name;
        EXPECT_EQ(t.get_idle(), r.state == S::IDLE) << r.name;
    }
}

TEST(TimerSw, DefaultLimitIs2500) { EXPECT_EQ(TimerSw().get_limit_ms(), 2500); }

}  // namespace
