#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "tk/Obj.h"

namespace tk {

// A C++ callable registered as a Tcl command under a fresh name
// ("marvane_cb<N>"). The command lives exactly as long as this handle:
// destroying (or reset()) deletes it, along with any binding made for it.
// Dropped inside a callback, it does nothing from then on and is deleted
// once the event loop is idle (Tk may still run a script that names it).
// Use it wherever Tk wants a command: "-command", "-postcommand", "after".
//     tk::Command quit([&] { done = true; });
//     tk::call({"ttk::button", ".b", "-command", quit});
// The callable gets the words after the command name (Args) and may return
// an Obj as the command's result. An exception that escapes it becomes a
// Tcl error (and from the event loop one line of the error handler), never
// std::terminate. Deleting the command from inside its own call is safe.
// Thrown by a callable to end its command with TCL_BREAK (a binding that
// stops the remaining binding tags).
struct Break {};

class Command {
public:
    using Args = std::span<const Obj>;
    using Fn = std::function<Obj(Args)>;

    Command() = default;
    template <class F>
        requires std::is_invocable_v<F&, Args> || std::is_invocable_v<F&>
    explicit Command(F f) {
        _create(wrap(std::move(f)));
    }

    Command(Command&& o) noexcept;
    Command& operator=(Command&& o) noexcept;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    ~Command();

    const std::string& name() const { return _name; }
    bool alive() const;
    void reset();
    operator Obj() const { return Obj(_name); }

    // Runs just before the command is deleted, while its name still resolves
    // (e.g. removes the bindings that call it). Exceptions are ignored: the
    // widget may be gone already.
    void on_reset(std::function<void()> cleanup);

    template <class F>
    static Fn wrap(F f) {
        if constexpr (std::is_invocable_v<F&, Args>) {
            using R = std::invoke_result_t<F&, Args>;
            if constexpr (std::is_void_v<R>)
                return [f = std::move(f)](Args a) mutable { f(a); return Obj(); };
            else
                return [f = std::move(f)](Args a) mutable { return Obj(f(a)); };
        } else {
            using R = std::invoke_result_t<F&>;
            if constexpr (std::is_void_v<R>)
                return [f = std::move(f)](Args) mutable { f(); return Obj(); };
            else
                return [f = std::move(f)](Args) mutable { return Obj(f()); };
        }
    }

    struct Holder;  // shared with the Tcl side

private:
    void _create(Fn fn);
    void _detach();
    std::string _name;
    Holder* _holder = nullptr;
    std::vector<std::function<void()>> _cleanup;
};

}  // namespace tk
