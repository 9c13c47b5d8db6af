#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct Tcl_Obj;

namespace tk {

// Owning handle of one Tcl value (reference counted). Implicit from text
// (UTF-8), numbers and every tk handle that names something (widget path,
// command, variable, image), so argument vectors read naturally:
//     tk::call({"grid", label, "-row", 0, "-sticky", "nsew"});
// Each element is always one word: nothing is ever parsed as a script.
// Text is plain UTF-8 on our side, NUL and characters above U+FFFF included;
// the handle writes them in Tcl's own form and reads them back.
class Obj {
public:
    Obj();  // the empty string
    Obj(const char* utf8);
    Obj(std::string_view utf8);
    Obj(const std::string& utf8);
    Obj(int v);
    Obj(long v);
    Obj(long long v);
    Obj(unsigned v);
    Obj(unsigned long v);
    Obj(unsigned long long v);
    Obj(double v);
    Obj(bool v) = delete;  // write "1"/"0" or an int: bool converts too eagerly
    // A Tcl list. Explicit, so Obj{x} never quietly wraps x in a list.
    explicit Obj(std::initializer_list<Obj> list);
    explicit Obj(const std::vector<Obj>& list);
    explicit Obj(const std::vector<std::string>& list);

    // Takes a new reference to an existing Tcl value.
    static Obj borrow(Tcl_Obj* o);
    // Latin-1 bytes (as the unit sends them), converted to UTF-8.
    static Obj latin1(std::string_view bytes);
    static Obj list(std::initializer_list<Obj> items) { return Obj(items); }
    static Obj list(const std::vector<Obj>& items) { return Obj(items); }

    Obj(const Obj& o);
    Obj(Obj&& o) noexcept;
    Obj& operator=(Obj o) noexcept;
    ~Obj();

    Tcl_Obj* get() const { return _o; }

    std::string str() const;       // UTF-8
    std::string to_latin1() const; // for text going back to the unit or records
    int to_int() const;            // throws tk::Error when not an integer
    long long to_wide() const;
    double to_double() const;
    bool to_bool() const;
    std::vector<Obj> to_list() const;
    std::vector<std::string> to_strings() const;
    bool empty() const;

private:
    explicit Obj(Tcl_Obj* o, bool incr);
    Tcl_Obj* _o;
};

}  // namespace tk
