#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "tk/Command.h"
#include "tk/Obj.h"

namespace tk {

// The %-fields of an event, as Tk reports them. Fields that do not apply to
// the event kind are 0 or empty.
struct Event {
    std::string widget;   // %W
    std::string type;     // %T (numeric event type)
    int x = 0, y = 0;     // %x %y
    int x_root = 0, y_root = 0;  // %X %Y
    int button = 0;       // %b
    int width = 0, height = 0;   // %w %h
    int delta = 0;        // %D
    int state = 0;        // %s
    int keycode = 0;      // %k
    std::string keysym;   // %K
    std::string ch;       // %A, UTF-8
    std::string data;     // %d (virtual events: "event generate -data")
};

// The fields a handler reads. Tk substitutes each %-field of a binding's
// script at every event, so a handler of a frequent event (<Configure>,
// <Motion>) asks only for the ones it reads; the others stay 0 or empty.
enum EventField : unsigned {
    NO_FIELDS = 0,
    F_WIDGET = 1u << 0,    // widget
    F_TYPE = 1u << 1,      // type
    F_XY = 1u << 2,        // x, y
    F_ROOT_XY = 1u << 3,   // x_root, y_root
    F_BUTTON = 1u << 4,    // button
    F_SIZE = 1u << 5,      // width, height
    F_DELTA = 1u << 6,     // delta
    F_STATE = 1u << 7,     // state
    F_KEYCODE = 1u << 8,   // keycode
    F_KEYSYM = 1u << 9,    // keysym
    F_CHAR = 1u << 10,     // ch
    F_DATA = 1u << 11,     // data
    ALL_FIELDS = (1u << 12) - 1,
};

// bind tag sequence -> C++. The binding lives as long as the returned
// Command; destroying it removes exactly this binding (others on the same
// tag and sequence stay). add = true appends instead of replacing ("+").
// "<Button>", "<ButtonPress>", "<ButtonRelease>", "<Double-Button>" (and the
// same with modifiers) bind buttons 1 to 3 only: the X11 wheel is buttons
// 4 and 5 and must not act as a click.
// Returning from the callback continues with the next binding tag; to stop
// it, use bind_break(). `fields` (EventField bits) are the fields filled in.
//     tk::Command c = tk::bind(frame, "<Configure>", [](const tk::Event& e) { ... e.width ... },
//                              false, tk::F_SIZE);
[[nodiscard]] Command bind(const Obj& tag, std::string_view sequence,
                           std::function<void(const Event&)> cb, bool add = false, unsigned fields = ALL_FIELDS);

// Same, but the callback decides whether the remaining binding tags run
// (return false = Tk's "break").
[[nodiscard]] Command bind_break(const Obj& tag, std::string_view sequence,
                                 std::function<bool(const Event&)> cb, bool add = false,
                                 unsigned fields = ALL_FIELDS);

}  // namespace tk
