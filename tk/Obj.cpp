/*
 * Builds, shares and reads back Tcl values, with each live handle holding one reference count.
 * Text entering through the constructors passes new_string, which rewrites it into Tcl's form only
 * when some byte calls for it. str() does the reverse, and to_latin1() and to_strings() build on
 * str(). The numeric readers let Tcl parse the value and turn a refusal into tk::Error. A
 * moved-from handle holds a null pointer and may only be destroyed or assigned to.
 */
#include "tk/Obj.h"

#include <tcl.h>

#include "tk/Error.h"
#include "tk/Interp.h"
#include "tk/Text.h"

namespace tk {

namespace {
// A new Tcl value starts with a count of zero. Counting it here makes the handle an owner, matched
// by the one decrement in the destructor.
Tcl_Obj* keep(Tcl_Obj* o) {
    Tcl_IncrRefCount(o);
    return o;
}

// Tcl 8.6 keeps text in its own form of UTF-8: NUL as C0 80 and characters
// above U+FFFF as two surrogates of three bytes each. Its string commands
// rely on that form: a four-byte character sends "string toupper" past the
// end of its buffer. Plain UTF-8 is translated on the way in and out.
bool cont(std::string_view s, std::size_t k) {
    // An index past the end answers false, so a sequence cut off at the end of the text can be
    // probed without a length check.
    return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
}
// Packs u into three bytes with no range check, because surrogates must pass: D83D becomes ED A0
// BD.
void put3(std::string& out, unsigned u) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
}
std::string to_tcl_form(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0) {
            out += "\xC0\x80";
            i += 1;
        } else if (c < 0xF0) {
            out += static_cast<char>(c);
            i += 1;
        } else {
            // cp stays 0 for a truncated sequence or a lead byte above F4, and overlong forms
            // decode below 10000. The range test then sends all of these to the fallback.
            unsigned cp = 0;
            if (c <= 0xF4 && cont(s, i + 1) && cont(s, i + 2) && cont(s, i + 3))
                cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
                     ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) |
                     (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                // U+1F600 leaves F600 here: the top ten bits, 3D, give D83D and the low ten, 200,
                // give DE00. Four bytes of input become six.
                cp -= 0x10000;
                put3(out, 0xD800 + (cp >> 10));
                put3(out, 0xDC00 + (cp & 0x3FF));
                i += 4;
            } else {  // not UTF-8: the byte stands for its Latin-1 character, as Tcl reads it
                // A stray FF becomes C3 BF. Only this one byte is consumed, so the bytes after it
                // are examined afresh.
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
                i += 1;
            }
        }
    }
    return out;
}
std::string from_tcl_form(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // Reading past the end yields 0, which matches none of the patterns tested below.
    auto at = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    for (std::size_t i = 0; i < s.size();) {
        const unsigned c = at(i);
        if (c == 0xC0 && at(i + 1) == 0x80) {
            out += '\0';
            // Only a high half directly followed by a low half is joined. A lone surrogate falls
            // through and is copied byte by byte.
            i += 2;
        } else if (c == 0xED && (at(i + 1) & 0xF0) == 0xA0 && cont(s, i + 2) && at(i + 3) == 0xED &&
                   (at(i + 4) & 0xF0) == 0xB0 && cont(s, i + 5)) {
            // ED A0 BD ED B8 80 gives hi = 3D and lo = 200, so cp = 10000 + F400 + 200 = 1F600,
            // written as F0 9F 98 80.
            const unsigned hi = ((at(i + 1) & 0x0Fu) << 6) | (at(i + 2) & 0x3Fu);
            const unsigned lo = ((at(i + 4) & 0x0Fu) << 6) | (at(i + 5) & 0x3Fu);
            const unsigned cp = 0x10000 + (hi << 10) + lo;
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
            i += 6;
        } else {
            out += static_cast<char>(c);
            i += 1;
        }
    }
    return out;
}
bool any_byte(std::string_view s, bool (*pred)(unsigned char)) {
    for (char c : s)
        if (pred(static_cast<unsigned char>(c))) return true;
    return false;
}

// The result already carries one reference, which the caller must hand to an Obj or release.
Tcl_Obj* new_string(std::string_view s) {
    if (!any_byte(s, [](unsigned char c) { return c == 0 || c >= 0xF0; }))
        return keep(Tcl_NewStringObj(s.data(), static_cast<int>(s.size())));
    const std::string tcl = to_tcl_form(s);
    return keep(Tcl_NewStringObj(tcl.data(), static_cast<int>(tcl.size())));
}
// Interp::raw() throws before create(), so the check lets lists be read without an interpreter.
Tcl_Interp* interp_or_null() { return Interp::exists() ? Interp::raw() : nullptr; }
[[noreturn]] void conversion_error(const char* what, Tcl_Obj* o) {
    std::string msg = "expected ";
    msg += what;
    msg += " but got \"";
    msg += Tcl_GetString(o);
    msg += "\"";
    throw Error(msg);
}
}  // namespace

Obj::Obj() : _o(keep(Tcl_NewObj())) {}
// A null pointer is taken as the empty string.
Obj::Obj(const char* utf8) : _o(new_string(utf8 ? std::string_view(utf8) : std::string_view())) {}
Obj::Obj(std::string_view utf8) : _o(new_string(utf8)) {}
Obj::Obj(const std::string& utf8) : _o(new_string(utf8)) {}
Obj::Obj(int v) : _o(keep(Tcl_NewIntObj(v))) {}
Obj::Obj(long v) : _o(keep(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(v)))) {}
Obj::Obj(long long v) : _o(keep(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(v)))) {}
Obj::Obj(unsigned v) : _o(keep(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(v)))) {}
Obj::Obj(unsigned long v) : _o(keep(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(v)))) {}
Obj::Obj(unsigned long long v) : _o(keep(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(v)))) {}
Obj::Obj(double v) : _o(keep(Tcl_NewDoubleObj(v))) {}

// The list takes its own reference to each element, so the handles passed in may die afterwards.
Obj::Obj(std::initializer_list<Obj> list) : _o(keep(Tcl_NewListObj(0, nullptr))) {
    for (const Obj& item : list) Tcl_ListObjAppendElement(nullptr, _o, item._o);
}
Obj::Obj(const std::vector<Obj>& list) : _o(keep(Tcl_NewListObj(0, nullptr))) {
    for (const Obj& item : list) Tcl_ListObjAppendElement(nullptr, _o, item._o);
}
Obj::Obj(const std::vector<std::string>& list) : _o(keep(Tcl_NewListObj(0, nullptr))) {
    for (const std::string& item : list) {
        Tcl_Obj* o = new_string(item);
        Tcl_ListObjAppendElement(nullptr, _o, o);
        // The list now holds its own reference. Dropping ours leaves it the sole owner; otherwise
        // the element would leak.
        Tcl_DecrRefCount(o);
    }
}

// With incr the handle adds its own reference; without it, the handle takes over one that the
// caller already holds.
Obj::Obj(Tcl_Obj* o, bool incr) : _o(o) {
    if (incr) Tcl_IncrRefCount(_o);
}
// Null becomes an empty value, so the handle returned here never holds a null pointer.
Obj Obj::borrow(Tcl_Obj* o) { return o ? Obj(o, true) : Obj(); }
Obj Obj::latin1(std::string_view bytes) { return Obj(latin1_to_utf8(bytes)); }

Obj::Obj(const Obj& o) : _o(o._o) { Tcl_IncrRefCount(_o); }
Obj::Obj(Obj&& o) noexcept : _o(o._o) { o._o = nullptr; }
// The parameter is already a copy or a moved value, so the swap cannot fail and self-assignment is
// harmless. The old value is released when o dies.
Obj& Obj::operator=(Obj o) noexcept {
    std::swap(_o, o._o);
    return *this;
}
Obj::~Obj() {
    if (_o) Tcl_DecrRefCount(_o);
}

std::string Obj::str() const {
    int len = 0;
    const char* s = Tcl_GetStringFromObj(_o, &len);
    const std::string_view text(s, static_cast<std::size_t>(len));
    // C0 and ED are the only lead bytes from_tcl_form acts on. ED also begins ordinary characters
    // such as U+D55C; those take the slower path and come out unchanged.
    if (!any_byte(text, [](unsigned char c) { return c == 0xC0 || c == 0xED; })) return std::string(text);
    return from_tcl_form(text);
}
std::string Obj::to_latin1() const { return utf8_to_latin1(str()); }

int Obj::to_int() const {
    int v = 0;
    if (Tcl_GetIntFromObj(nullptr, _o, &v) != TCL_OK) conversion_error("integer", _o);
    return v;
}
long long Obj::to_wide() const {
    Tcl_WideInt v = 0;
    if (Tcl_GetWideIntFromObj(nullptr, _o, &v) != TCL_OK) conversion_error("integer", _o);
    return static_cast<long long>(v);
}
double Obj::to_double() const {
    double v = 0;
    if (Tcl_GetDoubleFromObj(nullptr, _o, &v) != TCL_OK) conversion_error("number", _o);
    return v;
}
bool Obj::to_bool() const {
    int v = 0;
    // Tcl accepts words such as "yes", "off" and "true" here as well as numbers.
    if (Tcl_GetBooleanFromObj(nullptr, _o, &v) != TCL_OK) conversion_error("boolean", _o);
    return v != 0;
}
std::vector<Obj> Obj::to_list() const {
    int n = 0;
    Tcl_Obj** items = nullptr;
    // The items array belongs to the list value. Each element gets its own reference through
    // borrow, so the result stays valid after the list is gone.
    if (Tcl_ListObjGetElements(interp_or_null(), _o, &n, &items) != TCL_OK) conversion_error("list", _o);
    std::vector<Obj> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back(borrow(items[i]));
    return out;
}
std::vector<std::string> Obj::to_strings() const {
    std::vector<std::string> out;
    for (const Obj& o : to_list()) out.push_back(o.str());
    return out;
}
// Judges by the text form, so a list without elements is empty too.
bool Obj::empty() const {
    int len = 0;
    Tcl_GetStringFromObj(_o, &len);
    return len == 0;
}

}  // namespace tk
