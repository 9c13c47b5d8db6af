#include "tk/Obj.h"

#include <tcl.h>

#include "tk/Error.h"
#include "tk/Interp.h"
#include "tk/Text.h"

namespace tk {

namespace {
Tcl_Obj* keep(Tcl_Obj* o) {
    Tcl_IncrRefCount(o);
    return o;
}
Tcl_Obj* new_string(std::string_view s) {
    return keep(Tcl_NewStringObj(s.data(), static_cast<int>(s.size())));
}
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

Obj::Obj(std::initializer_list<Obj> list) : _o(keep(Tcl_NewListObj(0, nullptr))) {
    for (const Obj& item : list) Tcl_ListObjAppendElement(nullptr, _o, item._o);
}
Obj::Obj(const std::vector<Obj>& list) : _o(keep(Tcl_NewListObj(0, nullptr))) {
    for (const Obj& item : list) Tcl_ListObjAppendElement(nullptr, _o, item._o);
}
Obj::Obj(const std::vector<std::string>& list) : _o(keep(Tcl_NewListObj(0, nullptr))) {
    for (const std::string& item : list)
        Tcl_ListObjAppendElement(nullptr, _o,
                                 Tcl_NewStringObj(item.data(), static_cast<int>(item.size())));
}

Obj::Obj(Tcl_Obj* o, bool incr) : _o(o) {
    if (incr) Tcl_IncrRefCount(_o);
}
Obj Obj::borrow(Tcl_Obj* o) { return o ? Obj(o, true) : Obj(); }
Obj Obj::latin1(std::string_view bytes) { return Obj(latin1_to_utf8(bytes)); }

Obj::Obj(const Obj& o) : _o(o._o) { Tcl_IncrRefCount(_o); }
Obj::Obj(Obj&& o) noexcept : _o(o._o) { o._o = nullptr; }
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
    return std::string(s, static_cast<std::size_t>(len));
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
    if (Tcl_GetBooleanFromObj(nullptr, _o, &v) != TCL_OK) conversion_error("boolean", _o);
    return v != 0;
}
std::vector<Obj> Obj::to_list() const {
    int n = 0;
    Tcl_Obj** items = nullptr;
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
bool Obj::empty() const {
    int len = 0;
    Tcl_GetStringFromObj(_o, &len);
    return len == 0;
}

}  // namespace tk
