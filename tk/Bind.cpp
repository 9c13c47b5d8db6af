/*
 * Connects Tk event bindings to C++ callbacks. The requested field bits pick the %-codes appended
 * to a command name in the binding script; when the event fires, Tk puts the values in their place
 * and the same bits guide the words back into an Event. Both directions walk one table, so its
 * order keeps them in step. The returned Command carries a cleanup for each sequence it was bound
 * to, which takes its own line out of that script.
 */
#include "tk/Bind.h"

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "tk/Call.h"

namespace tk {

namespace {
int to_int(const Obj& o) {
    std::string s = o.str();
    return static_cast<int>(std::strtol(s.c_str(), nullptr, 10));  // "??" -> 0
}

std::string text_field(const Obj& o) {
    std::string s = o.str();
    if (s == "??") s.clear();  // what Tk substitutes for a field the event lacks
    return s;
}

// Each field group: its bit, its %-codes, and how its words fill the event.
struct FieldGroup {
    unsigned bit;
    // The leading space is needed: the string is glued straight onto the command name or the
    // previous group's codes.
    const char* codes;
    // Must equal the number of codes in the string, since parse() advances by it; a wrong count
    // would shift the fields that follow.
    int words;
    void (*fill)(Event&, const Obj*);
};

constexpr FieldGroup kGroups[] = {
    {F_WIDGET, " %W", 1, [](Event& e, const Obj* a) { e.widget = a[0].str(); }},
    {F_TYPE, " %T", 1, [](Event& e, const Obj* a) { e.type = a[0].str(); }},
    {F_XY, " %x %y", 2, [](Event& e, const Obj* a) { e.x = to_int(a[0]), e.y = to_int(a[1]); }},
    {F_ROOT_XY, " %X %Y", 2, [](Event& e, const Obj* a) { e.x_root = to_int(a[0]), e.y_root = to_int(a[1]); }},
    {F_BUTTON, " %b", 1, [](Event& e, const Obj* a) { e.button = to_int(a[0]); }},
    {F_SIZE, " %w %h", 2, [](Event& e, const Obj* a) { e.width = to_int(a[0]), e.height = to_int(a[1]); }},
    {F_DELTA, " %D", 1, [](Event& e, const Obj* a) { e.delta = to_int(a[0]); }},
    {F_STATE, " %s", 1, [](Event& e, const Obj* a) { e.state = to_int(a[0]); }},
    {F_KEYCODE, " %k", 1, [](Event& e, const Obj* a) { e.keycode = to_int(a[0]); }},
    {F_KEYSYM, " %K", 1, [](Event& e, const Obj* a) { e.keysym = text_field(a[0]); }},
    {F_CHAR, " %A", 1, [](Event& e, const Obj* a) { e.ch = text_field(a[0]); }},
    {F_DATA, " %d", 1, [](Event& e, const Obj* a) { e.data = text_field(a[0]); }},
};

std::string field_codes(unsigned fields) {
    std::string codes;
    for (const FieldGroup& g : kGroups)
        if (fields & g.bit) codes += g.codes;
    return codes;
}

// Needs the same bits that field_codes() got. With F_XY | F_DATA the words are x, y and data: F_XY
// reads from 0, F_DATA from 2.
Event parse(Command::Args a, unsigned fields) {
    Event e;
    std::size_t at = 0;
    for (const FieldGroup& g : kGroups) {
        if (!(fields & g.bit)) continue;
        // With too few words the remaining fields keep their defaults.
        if (at + static_cast<std::size_t>(g.words) > a.size()) break;
        g.fill(e, a.data() + at);
        at += static_cast<std::size_t>(g.words);
    }
    return e;
}

// A detail-less button sequence stands for buttons 1-3 only: on X11 the
// wheel arrives as buttons 4 and 5 and must never click.
std::vector<std::string> expand(std::string_view sequence) {
    std::string seq(sequence);
    if (seq.size() < 2 || seq.front() != '<' || seq.back() != '>') return {seq};
    const std::string_view inner = std::string_view(seq).substr(1, seq.size() - 2);
    const std::size_t dash = inner.rfind('-');
    const std::string_view prefix = dash == std::string_view::npos ? std::string_view{} : inner.substr(0, dash + 1);
    const std::string_view last = dash == std::string_view::npos ? inner : inner.substr(dash + 1);
    // "<Button-1>" ends in "1" and so stays as it is, while "<Double-Button>" splits into
    // "Double-" and "Button" and becomes "<Double-Button-1>" to "<Double-Button-3>".
    if (last != "Button" && last != "ButtonPress" && last != "ButtonRelease") return {seq};
    // A bracket in the prefix means several events in one sequence, such as "<Key-a><Button>";
    // that is passed on unexpanded.
    for (char c : prefix) {
        const bool ok = c == '-' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!ok) return {seq};
    }
    std::vector<std::string> out;
    for (int b = 1; b <= 3; ++b) out.push_back("<" + std::string(prefix) + std::string(last) + "-" + std::to_string(b) + ">");
    return out;
}

void remove_script(const Obj& tag, const std::string& seq, const std::string& script) {
    std::string cur = call({"bind", tag, seq}).str();
    std::string kept;
    std::size_t start = 0;
    while (start <= cur.size()) {
        std::size_t nl = cur.find('\n', start);
        if (nl == std::string::npos) nl = cur.size();
        std::string line = cur.substr(start, nl - start);
        // Scripts added with "+" sit on lines of their own. Comparing whole lines keeps
        // marvane_cb1 from matching marvane_cb12.
        if (line != script && !line.empty()) {
            if (!kept.empty()) kept += '\n';
            kept += line;
        }
        start = nl + 1;
    }
    // If nothing is kept, the empty script makes Tk delete the binding.
    call({"bind", tag, seq, kept});
}

Command make(const Obj& tag, std::string_view sequence, std::function<bool(const Event&)> cb, bool add,
             unsigned fields) {
    Command cmd([cb = std::move(cb), fields](Command::Args a) {
        // Break becomes TCL_BREAK in the command's handler, which ends the remaining binding tags.
        if (!cb(parse(a, fields))) throw Break{};
    });
    const std::string script = cmd.name() + field_codes(fields);
    for (const std::string& seq : expand(sequence)) {
        call({"bind", tag, seq, add ? "+" + script : script});
        // Registered only after the bind succeeded: if a later sequence throws, destroying cmd
        // undoes the earlier ones.
        cmd.on_reset([tag, seq, script] { remove_script(tag, seq, script); });
    }
    return cmd;
}
}  // namespace

Command bind(const Obj& tag, std::string_view sequence, std::function<void(const Event&)> cb, bool add,
             unsigned fields) {
    return make(tag, sequence, [cb = std::move(cb)](const Event& e) { cb(e); return true; }, add, fields);
}

Command bind_break(const Obj& tag, std::string_view sequence, std::function<bool(const Event&)> cb,
                   bool add, unsigned fields) {
    return make(tag, sequence, std::move(cb), add, fields);
}

}  // namespace tk
