#pragma once
#include <functional>
#include <memory>
#include <string>

#include "tk/Command.h"

namespace tk {

// One pending "after" call. Destroying the handle (or cancel()) cancels it,
// so a callback never outlives its owner. Re-arming from inside the
// callback (timer = tk::after(10, ...)) is safe.
class Timer {
public:
    Timer() = default;
    Timer(Timer&&) noexcept = default;
    Timer& operator=(Timer&& o) noexcept;
    ~Timer();

    void cancel();
    bool pending() const;

private:
    friend Timer after(int ms, std::function<void()> fn);
    friend Timer after_idle(std::function<void()> fn);
    static Timer _start(const Obj& when, std::function<void()> fn);
    Command _cmd;
    std::string _id;
    std::shared_ptr<bool> _fired;
};

// "after ms" / "after idle" with a C++ callback; errors go to the error handler.
[[nodiscard]] Timer after(int ms, std::function<void()> fn);
[[nodiscard]] Timer after_idle(std::function<void()> fn);

}  // namespace tk
