#pragma once
#include <functional>
#include <memory>
#include <string>

#include "tk/Obj.h"

namespace tk {

// A global Tcl variable under a fresh name ("marvane_v<N>"), unset when the
// handle dies. Pass it as "-textvariable"/"-variable": it converts to its name.
// on_write runs after every write, by C++ or by Tk (typing, radio buttons);
// an exception thrown there goes to the error handler as one line.
class Var {
public:
    Var(Var&&) noexcept;
    Var& operator=(Var&&) noexcept;
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
    ~Var();

    const std::string& name() const;
    operator Obj() const { return Obj(name()); }

    Obj get_obj() const;  // the empty string when unset
    void set_obj(const Obj& v);

    // Adds a write callback; callbacks run in the order they were added.
    void on_write(std::function<void()> cb);
    void clear_traces();

    struct State;

protected:
    explicit Var(const Obj& initial);
    std::unique_ptr<State> _s;
};

class StringVar : public Var {
public:
    explicit StringVar(std::string_view utf8 = {}) : Var(Obj(utf8)) {}
    std::string get() const { return get_obj().str(); }
    void set(std::string_view utf8) { set_obj(Obj(utf8)); }
    // Latin-1 bytes in and out, for text that comes from or goes to the unit.
    std::string get_latin1() const { return get_obj().to_latin1(); }
    void set_latin1(std::string_view bytes) { set_obj(Obj::latin1(bytes)); }
};

class IntVar : public Var {
public:
    explicit IntVar(int v = 0) : Var(Obj(v)) {}
    int get() const { return get_obj().to_int(); }  // throws tk::Error on non-integer text
    int get_or(int fallback) const;
    void set(int v) { set_obj(Obj(v)); }
};

}  // namespace tk
