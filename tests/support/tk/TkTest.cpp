#include "tests/support/tk/TkTest.h"

#include <thread>

#include "tk/Functions.h"
#include "tk/Interp.h"

namespace tk::test {

bool pump_until(const std::function<bool()>& cond, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= end) return cond();
        if (!tk::do_one_event(false)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void pump() {
    while (tk::do_one_event(false)) {
    }
}

ErrorLines::ErrorLines() {
    tk::Interp::set_error_sink([this](const std::string& line) { _lines.push_back(line); });
}
ErrorLines::~ErrorLines() { tk::Interp::set_error_sink(nullptr); }

}  // namespace tk::test
