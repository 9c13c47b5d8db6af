/*
 * Draws a popup of character keys that edit the caller's text variable in place, so the variable
 * itself is the only copy of the text being typed. open() saves the current text, makes the window
 * through the base class and then builds the keys. A press comes back as an event, and the
 * character is read from the name of the pressed widget. The cancel paths write the saved text
 * back before they close; OK just closes.
 */
#include "widgets/GuiKeyboard.h"

#include <cctype>
#include <stdexcept>
#include <utility>

#include "tk/Call.h"
#include "tk/Functions.h"
#include "widgets/PadPictures.h"
#include "widgets/PadText.h"

// Each string becomes the last part of a Tk widget path, so it must hold no period and be unique
// among the keys, including "upper", "del", "esc" and "ok". The column count is taken from the
// first row, so the other rows need the same length.
const std::vector<std::vector<std::string>> GuiKeyboard::rows_of_chars = {
    {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p", "7", "8", "9"},
    {"a", "s", "d", "f", "g", "h", "j", "k", "l", "-", "4", "5", "6"},
    {"z", "x", "c", "v", "b", "n", "m", "_", "+", "0", "1", "2", "3"},
};

namespace {

std::string with_case(std::string s, bool upper) {
    // The cast to unsigned char matters: toupper and tolower are undefined for negative values
    // other than EOF.
    for (char& c : s) c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                                  : std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

GuiKeyboard::GuiKeyboard(tk::StringVar* text_var, std::optional<int> max_chars, Callback focus_in_cb,
                         Callback focus_out_cb, Callback /*key_press_cb*/, int x, int y)
    : CustomPopup(x, y),
      _textvar(text_var),
      _max_chars(max_chars),
      _focus_in_cb(std::move(focus_in_cb)),
      _focus_out_cb(std::move(focus_out_cb)) {
    // Only construction refuses a null variable. set_data() can store one later, which is why
    // open() and close() test again.
    if (!_textvar) throw std::invalid_argument("GuiKeyboard needs a text variable");
    _starting_text_var_str = _textvar->get();
}

void GuiKeyboard::set_data(const Data& data_dict) {
    _textvar = data_dict.textvar;
    _focus_in_cb = data_dict.focus_in_cb;
    _focus_out_cb = data_dict.focus_out_cb;
    _max_chars = data_dict.max_chars;
}

void GuiKeyboard::open(std::optional<int> x, std::optional<int> y) {
    if (!_textvar) return;
    pad_pictures();  // a missing picture is a start-up failure, not something to swallow here
    try {
        // Read again at each opening, since the variable may have changed since construction or
        // been replaced by set_data().
        _starting_text_var_str = _textvar->get();
        _open(x, y);
        // Must follow _open(), which routes the request to _close(); that would close the window
        // but keep the edit.
        _route_close_request([this] { close(); });
        _drawkeyboard();
        popup.rowconfigure(0, {"-weight", 1});
        popup.columnconfigure(0, {"-weight", 1});
    } catch (const std::exception&) {
    }
}

// With three rows of 13 characters, the character keys fill columns 0 to 12, the space bar spans
// them in row 3, and the picture keys stand in column 13.
void GuiKeyboard::_drawkeyboard() {
    const PadPictures& pictures = pad_pictures();
    auto frame = tk::Widget::create(popup, "ttk::frame");
    frame.grid({"-column", 0, "-row", 0, "-sticky", "NEWS"});
    btns.clear();
    const int rows = static_cast<int>(rows_of_chars.size());
    const int cols = static_cast<int>(rows_of_chars[0].size());
    for (int r = 0; r < rows; ++r) {
        btns.emplace_back();
        frame.rowconfigure(r, {"-weight", 1});
        for (int c = 0; c < cols; ++c) {
            frame.columnconfigure(c, {"-weight", 1});
            const std::string& ch = rows_of_chars[r][c];
            // The path is spelled out instead of generated because _key_press_cb() and _shift_cb()
            // recover the character from it.
            tk::Widget key(frame.path() + "." + ch);
            tk::call({"ttk::button", key, "-text", ch});
            btns.back().push_back(key);
            key.grid({"-row", r, "-column", c, "-sticky", "NEWS", "-padx", 2, "-pady", 2});
            _bindings.push_back(tk::bind(key, "<Button>", [this](const tk::Event& e) { _key_press_cb(e); }));
        }
    }

    _space_cmd = tk::Command([this] { _spacebar_cb(); });
    auto space = tk::Widget::create(frame, "ttk::button", {"-text", " ", "-command", _space_cmd});
    space.grid({"-column", 0, "-row", rows, "-columnspan", cols, "-sticky", "NEWS", "-padx", 2, "-pady", 2});
    frame.rowconfigure(rows, {"-weight", 1});
    frame.columnconfigure(cols, {"-weight", 1});

    special_btns_data = {
        {pictures.shift.name(), "upper", [this](const tk::Event& e) { _shift_cb(e); }},
        {pictures.del.name(), "del", [this](const tk::Event& e) { _del_cb(e); }},
        {pictures.esc.name(), "esc", [this](const tk::Event& e) { _esc_cb(e); }},
        {pictures.ok.name(), "ok", [this](const tk::Event& e) { _ok_cb(e); }},
    };
    // Three character rows plus the space row give four turns, one for each entry above. The index
    // is unchecked, so a new row needs a new picture key too.
    for (int i = 0; i < rows + 1; ++i) {
        const SpecialKey& sk = special_btns_data[i];
        tk::Widget key(frame.path() + "." + sk.name);
        tk::call({"ttk::button", key, "-image", sk.image});
        key.grid({"-column", cols, "-row", i, "-sticky", "NEWS", "-padx", 2, "-pady", 2});
        // Escape and OK destroy the key they sit on: its class binding must not run then.
        _bindings.push_back(tk::bind_break(key, "<Button>", [this, handler = sk.handler](const tk::Event& e) {
            handler(e);
            // After shift or delete the window is still up, so the button's own press handling
            // goes on.
            return is_open();
        }));
    }
}

void GuiKeyboard::_key_press_cb(const tk::Event& event) {
    const std::string ch = with_case(widget_leaf_name(event.widget), _shift_pressed);
    std::string candidate = _textvar->get() + ch;
    // The limit counts characters, not bytes. With a limit of 3, "ab" takes "c", but "abc" drops a
    // further key and the variable is not written.
    if (_max_chars && static_cast<long long>(utf8_length(candidate)) > *_max_chars) return;
    _textvar->set(candidate);
}

void GuiKeyboard::_spacebar_cb() { _textvar->set(_textvar->get() + " "); }

void GuiKeyboard::_shift_cb(const tk::Event&) {
    _shift_pressed = !_shift_pressed;
    // Labels are worked out from the widget names, which keep their lower case, so toggling back
    // and forth loses nothing.
    for (const auto& row : btns)
        for (const auto& key : row) key.configure({"-text", with_case(widget_leaf_name(key.path()), _shift_pressed)});
}

void GuiKeyboard::_del_cb(const tk::Event&) {
    std::string text = _textvar->get();
    if (!text.empty()) _textvar->set(utf8_drop_last(text));
}

void GuiKeyboard::_esc_cb(const tk::Event&) {
    _textvar->set(_starting_text_var_str);
    // Unlike close(), an error raised here goes on to the caller.
    _close();
}

void GuiKeyboard::_ok_cb(const tk::Event&) { _close(); }

void GuiKeyboard::close() {
    try {
        // The text goes back even if no window is open: _close() then throws and the error is
        // swallowed. A call after OK would therefore undo the accepted edit.
        if (_textvar) _textvar->set(_starting_text_var_str);
        _close();
    } catch (const std::exception&) {
    }
}
