/*
 * Runs C++ callbacks through Tcl's "after", with a flag shared between handle and callback telling
 * whether there is still something to cancel.
 */
#include "tk/Timer.h"

#include "tk/Call.h"
#include "tk/Interp.h"

namespace tk {


Timer& Timer::operator=(Timer&& o) noexcept {
    if (this != &o) {
        // The old call must be cancelled while its id is still known.
        cancel();
        _cmd = std::move(o._cmd);
        _id = std::move(o._id);
        _fired = std::move(o._fired);
    }
    return *this;
}

Timer::~Timer() { cancel(); }

bool Timer::pending() const { return _fired && !*_fired && _cmd.alive(); }

void Timer::cancel() {
    if (pending() && Interp::exists()) {
        try {
            call({"after", "cancel", _id});
        } catch (const std::exception&) {
        }
    }
    _id.clear();
    _fired.reset();
    _cmd.reset();
}

Timer Timer::_start(const Obj& when, std::function<void()> fn) {
    Timer t;
    t._fired = std::make_shared<bool>(false);
    // The callback may replace or destroy its own Timer, so it shares the flag instead of pointing
    // at the handle. Setting it before fn runs keeps cancel() from cancelling a call already under
    // way.
    t._cmd = Command([fired = t._fired, fn = std::move(fn)] {
        *fired = true;
        fn();
    });
    t._id = call({"after", when, t._cmd}).str();
    return t;
}

Timer after(int ms, std::function<void()> fn) { return Timer::_start(Obj(ms < 0 ? 0 : ms), std::move(fn)); }

Timer after_idle(std::function<void()> fn) { return Timer::_start(Obj("idle"), std::move(fn)); }

}  // namespace tk
