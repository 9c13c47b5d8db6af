#include "tk/Bind.h"

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "tk/Call.h"

namespace tk {

namespace {
constexpr const char* kFields = " %W %T %x %y %X %Y %b %w %h %D %s %k %K %A %d";

int to_int(const Obj& o) {
    std::string s = o.str();
    return static_cast<int>(std::strtol(s.c_str(), nullptr, 10));  // "??" -> 0
}

Event parse(Command::Args a) {
    Event e;
    if (a.size() < 15) return e;
    e.widget = a[0].str();
    e.type = a[1].str();
    e.x = to_int(a[2]);
    e.y = to_int(a[3]);
    e.x_root = to_int(a[4]);
    e.y_root = to_int(a[5]);
    e.button = to_int(a[6]);
    e.width = to_int(a[7]);
    e.height = to_int(a[8]);
    e.delta = to_int(a[9]);
    e.state = to_int(a[10]);
    e.keycode = to_int(a[11]);
    e.keysym = a[12].str();
    e.ch = a[13].str();
    e.data = a[14].str();
    if (e.keysym == "??") e.keysym.clear();
    if (e.ch == "??") e.ch.clear();
    if (e.data == "??") e.data.clear();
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
    if (last != "Button" && last != "ButtonPress" && last != "ButtonRelease") return {seq};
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
        if (line != script && !line.empty()) {
            if (!kept.empty()) kept += '\n';
            kept += line;
        }
        start = nl + 1;
    }
    call({"bind", tag, seq, kept});
}

Command make(const Obj& tag, std::string_view sequence, std::function<bool(const Event&)> cb, bool add) {
    Command cmd([cb = std::move(cb)](Command::Args a) {
        if (!cb(parse(a))) throw Break{};
    });
    const std::string script = cmd.name() + kFields;
    for (const std::string& seq : expand(sequence)) {
        call({"bind", tag, seq, add ? "+" + script : script});
        cmd.on_reset([tag, seq, script] { remove_script(tag, seq, script); });
    }
    return cmd;
}
}  // namespace

Command bind(const Obj& tag, std::string_view sequence, std::function<void(const Event&)> cb, bool add) {
    return make(tag, sequence, [cb = std::move(cb)](const Event& e) { cb(e); return true; }, add);
}

Command bind_break(const Obj& tag, std::string_view sequence, std::function<bool(const Event&)> cb,
                   bool add) {
    return make(tag, sequence, std::move(cb), add);
}

}  // namespace tk
