#pragma once
#include <chrono>
#include <ctime>

#include "records/Clock.h"

namespace ttest {

// A clock standing at 15 March 2024, at the given local time, whatever the
// machine's zone.
inline FakeClock clock_at(int hour = 14, int min = 7, int sec = 9) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 15;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    t.tm_isdst = -1;
    return FakeClock(1, std::chrono::system_clock::from_time_t(std::mktime(&t)));
}

}  // namespace ttest
