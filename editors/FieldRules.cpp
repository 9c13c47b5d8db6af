#include "editors/FieldRules.h"

#include <cmath>
#include <limits>

#include "records/Latin1.h"
#include "records/NumFormat.h"
#include "tk/Call.h"
#include "tk/Functions.h"

namespace fieldrules {

std::string keep_number_chars(std::string_view text, bool real) {
    std::string out;
    bool point = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            out += c;
        } else if (real && c == '.' && !point) {
            out += c;
            point = true;
        }
    }
    return out;
}

namespace {
bool digits_and_point(std::string_view text, bool real) {
    if (text.empty() || text == ".") return false;
    return keep_number_chars(text, real) == text;
}
}  // namespace

std::optional<double> read_real(std::string_view text) {
    if (!digits_and_point(text, true)) return std::nullopt;
    return parse_real(text);
}

std::optional<double> read_int(std::string_view text) {
    if (!digits_and_point(text, false)) return std::nullopt;
    return parse_real(text);
}

std::optional<std::int64_t> to_steps(double v, double scale) {
    const double s = std::nearbyint(v * scale);
    if (!std::isfinite(s) || s < 0 || s > static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::nullopt;
    return static_cast<std::int64_t>(s);
}

std::optional<int> position_of(const std::vector<std::string>& values, const std::string& text) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == text) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<double> finite_number(const FieldValue& v) {
    if (!is_number(v)) return std::nullopt;
    const double d = value_to_real(v);
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

tk::Command limit_entry(const tk::Widget& entry, std::function<bool(const std::string&)> accept) {
    // A validation command that fails or answers anything but a boolean
    // switches validation off for good, so every answer is 1 or 0.
    tk::Command cmd([accept = std::move(accept)](tk::Command::Args args) -> tk::Obj {
        try {
            return tk::Obj(!args.empty() && accept(args[0].str()) ? 1 : 0);
        } catch (const std::exception&) {
            return tk::Obj(0);
        }
    });
    // Tk substitutes %P as one list element, so the new text stays one word.
    entry.configure({"-validate", "key", "-validatecommand", tk::Obj{cmd, "%P"}});
    return cmd;
}

bool fits_latin1(const std::string& utf8, std::size_t max_chars) {
    std::optional<std::string> bytes = utf8_to_latin1(utf8);
    return bytes && bytes->size() <= max_chars;
}

namespace {
struct Holder {
    tk::Widget w;
    std::function<bool()> still_invalid;
};
Holder& holder() {
    static Holder h;
    return h;
}
}  // namespace

bool give_focus_back(const tk::Widget& w, std::function<bool()> still_invalid) {
    // A window that holds the grab elsewhere (a message box, a pad) owns the
    // keyboard until it closes: taking the focus back from it would start a
    // focus fight that floods the event queue, and the box is never painted.
    const std::string grab = tk::grab_current();
    if (!grab.empty() && tk::winfo("toplevel", tk::Widget(grab)).str() != tk::winfo("toplevel", w).str()) return false;
    Holder& h = holder();
    if (h.w.valid() && !(h.w == w) && h.w.exists() && h.still_invalid && h.still_invalid()) return false;
    h.w = w;
    h.still_invalid = std::move(still_invalid);
    w.focus();
    return true;
}

void release_focus(const tk::Widget& w) {
    Holder& h = holder();
    if (h.w == w) h = Holder{};
}

int pad_x(const tk::Widget& w) { return tk::winfo_int("rootx", w); }
int pad_y(const tk::Widget& w, int dy) { return tk::winfo_int("rooty", w) + dy; }

}  // namespace fieldrules
