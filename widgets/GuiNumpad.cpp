/*
 * Draws a popup of digit keys that edit the caller's text variable in place, with limits checked
 * only when OK is pressed. open() makes the window, saves the text for a later cancel and builds
 * the keys. Digits and the dot arrive as press events identified by widget name, while delete,
 * escape and OK run as button commands. OK either passes control to the confirmation callback or
 * parses the text and replaces it with a limit it exceeds.
 */
#include "widgets/GuiNumpad.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "records/NumFormat.h"
#include "tk/Call.h"
#include "tk/Functions.h"
#include "widgets/PadPictures.h"
#include "widgets/PadText.h"

// The decimal key is named "dot" because a period separates the parts of a Tk path; its label is
// set to "." after the keys are made.
const std::vector<std::vector<std::string>> GuiNumpad::row_of_chars = {
    {"1", "2", "3"},
    {"4", "5", "6"},
    {"7", "8", "9"},
    {"dot", "0"},
};

std::string PadLimit::text() const {
    // The cast loses nothing: an integral limit was built from an int, which a double holds
    // exactly.
    return integral ? format_int(static_cast<std::int64_t>(value)) : format_real(value);
}

GuiNumpad::GuiNumpad(tk::StringVar* text_var, bool with_dot, std::optional<PadLimit> max_value,
                     std::optional<PadLimit> min_value, ConfirmCb on_confirm, tk::Event calling_event, int x,
                     int y)
    : CustomPopup(x, y),
      _text_var(text_var),
      _with_dot(with_dot),
      _min_value(min_value),
      _max_value(max_value),
      _on_confirm(std::move(on_confirm)),
      _calling_event(std::move(calling_event)) {}

void GuiNumpad::set_data(const Data& data_dict) {
    // An absent flag means no decimal key. The calling event is not part of the data, so the one
    // given at construction stays.
    _with_dot = data_dict.with_dot.value_or(false);
    _text_var = data_dict.text_var;
    _max_value = data_dict.max_value;
    _min_value = data_dict.min_value;
    _on_confirm = data_dict.on_confirm;
}

void GuiNumpad::open(std::optional<int> x, std::optional<int> y) {
    if (!_text_var) return;
    pad_pictures();  // before the window: a missing picture leaves no half-built pad behind
    _open(x, y);
    // Replaces the route to _close() that _open() has just set, so that closing the window also
    // puts the text back.
    _route_close_request([this] { close(); });
    // Until this first runs the saved text is empty as an optional, and close() leaves the
    // variable alone.
    _starting_text_var = _text_var->get();
    _draw_numpad();
    popup.rowconfigure(0, {"-weight", 1});
    popup.columnconfigure(0, {"-weight", 1});
}

void GuiNumpad::_draw_numpad() {
    const PadPictures& pictures = pad_pictures();
    auto frame = tk::Widget::create(popup, "ttk::frame");
    frame.grid({"-column", 0, "-row", 0, "-sticky", "NEWS"});
    const int rows = static_cast<int>(row_of_chars.size());
    // Three digit columns plus one for the picture keys.
    const int cols = static_cast<int>(row_of_chars[0].size()) + 1;
    for (int r = 0; r < rows; ++r) frame.rowconfigure(r, {"-weight", 1});
    for (int c = 0; c < cols; ++c) frame.columnconfigure(c, {"-weight", 1});

    for (int r = 0; r < rows; ++r) {
        btns.emplace_back();
        for (int c = 0; c < static_cast<int>(row_of_chars[r].size()); ++c) {
            const std::string& name = row_of_chars[r][c];
            tk::Widget key(frame.path() + "." + name);
            tk::call({"ttk::button", key, "-text", name});
            btns.back().push_back(key);
            _key_bindings[name] = tk::bind(key, "<Button>", [this](const tk::Event& e) { _key_press_cb(e); });
            key.grid({"-row", r, "-column", c, "-sticky", "NEWS", "-padx", 2, "-pady", 2});
        }
    }

    special_btns_data = {
        {pictures.del.name(), "del", [this] { _del_cb(); }},
        {pictures.esc.name(), "esc", [this] { _esc_cb(); }},
        {pictures.ok.name(), "ok", [this] { _ok_cb(); }},
    };
    _special_cmds.reserve(special_btns_data.size());
    // One picture key beside each of the first three rows; the last row has its spare cells filled
    // below.
    for (int i = 0; i < rows - 1; ++i) {
        const SpecialKey& sk = special_btns_data[i];
        _special_cmds.emplace_back(sk.handler);
        tk::Widget key(frame.path() + "." + sk.name);
        tk::call({"ttk::button", key, "-image", sk.image, "-command", _special_cmds.back()});
        btns[i].push_back(key);
        key.grid({"-row", i, "-column", 3, "-sticky", "NEWS", "-padx", 2, "-pady", 2});
    }

    // The empty cell keeps the size of a picture key: a hidden disabled key
    // under an empty frame.
    auto filler = tk::Widget::create(frame, "ttk::button", {"-image", special_btns_data[0].image});
    filler.call({"state", "disabled"});
    filler.grid({"-column", 2, "-row", 3, "-columnspan", 2});
    // Made after the filler, so it stacks above it and, stretched over both cells, hides it.
    auto cover = tk::Widget::create(frame, "ttk::frame");
    cover.grid({"-column", 2, "-row", 3, "-columnspan", 2, "-sticky", "NEWS"});

    tk::Widget dot = btns[3][0];
    dot.configure({"-text", "."});
    if (!_with_dot) {
        dot.call({"state", "disabled"});
        // The disabled state stops the button's own behaviour but not a binding on it, so the
        // binding has to go as well.
        _key_bindings.erase("dot");
    }
}

void GuiNumpad::_key_press_cb(const tk::Event& event) {
    const std::string name = widget_leaf_name(event.widget);
    if (name == "del" || name == "esc" || name == "ok") return;
    std::string text = _text_var->get();
    if (name != "dot")
        text += name;
    else if (text.find('.') == std::string::npos)
        text += ".";
    _text_var->set(text);
}

void GuiNumpad::_del_cb() {
    std::string text = _text_var->get();
    if (!text.empty()) _text_var->set(utf8_drop_last(text));
}

void GuiNumpad::_esc_cb() { close(); }

void GuiNumpad::close() {
    try {
        if (_text_var && _starting_text_var) _text_var->set(*_starting_text_var);
        _close();
    } catch (const std::exception&) {
    }
}

void GuiNumpad::_ok_cb() {
    if (_on_confirm) {
        // The callback runs while the pad is still up, with the text neither parsed nor held to
        // the limits. If it throws, the pad stays open.
        _on_confirm(_calling_event);
        _close();
        return;
    }
    const std::string text = _text_var->get();
    std::optional<double> t = parse_real(text);
    if (!t) throw std::invalid_argument("could not convert string to float: '" + text + "'");
    // Text and limits are scaled alike and rounded, so tiny differences do not count: 12.5000001
    // becomes 125000.001, then 125000, the same as a limit of 12.5.
    const double v = round_decimals(*t * 10000, 2);
    auto bound = [this](const PadLimit& lim) {
        // Without a decimal key the limit loses its fraction for the comparison: a maximum of 12.7
        // counts as 12, so 12 passes and 13 does not.
        return _with_dot ? round_decimals(lim.value * 10000, 2) : std::trunc(lim.value) * 10000;
    };
    // Both tests use the number as typed, not the text written here. Were the minimum 10 and the
    // maximum 5, typing 7 would write "10" and then "5". A number within the limits keeps its
    // spelling, such as "007".
    if (_min_value && v < bound(*_min_value)) _text_var->set(_min_value->text());
    if (_max_value && v > bound(*_max_value)) _text_var->set(_max_value->text());
    _close();
}
