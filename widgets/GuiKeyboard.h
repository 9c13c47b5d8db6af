#pragma once
// Modal on-screen keyboard worked with the pointer. Every key writes the new
// text straight into the caller's text variable; shift is a latch; escape and
// the close box put back the text it held at opening; OK keeps the edit.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tk/Bind.h"
#include "tk/Command.h"
#include "tk/Var.h"
#include "tk/Widget.h"
#include "widgets/CustomPopup.h"

class GuiKeyboard : public CustomPopup {
public:
    using Callback = std::function<void()>;

    // The character keys, row by row; each key's widget name is its character.
    static const std::vector<std::vector<std::string>> rows_of_chars;

    // text_var is the caller's and must outlive the keyboard; a keyboard
    // cannot be built without one (std::invalid_argument). The focus
    // callbacks are kept but never called; key_press_cb is dropped.
    explicit GuiKeyboard(tk::StringVar* text_var = nullptr, std::optional<int> max_chars = {},
                         Callback focus_in_cb = {}, Callback focus_out_cb = {}, Callback key_press_cb = {},
                         int x = 20, int y = 20);

    // Shows the keyboard and returns at once; the grab makes it modal.
    void open(std::optional<int> x = {}, std::optional<int> y = {});
    // Cancel: puts back the opening text and closes; never throws.
    void close();

    struct Data {
        tk::StringVar* textvar = nullptr;
        Callback focus_in_cb;
        Callback focus_out_cb;
        std::optional<int> max_chars;
    };
    // Replaces those four members; an absent entry leaves no value.
    void set_data(const Data& data_dict);

    struct SpecialKey {
        std::string image;
        std::string name;
        std::function<void(const tk::Event&)> handler;
    };

    tk::StringVar* _textvar;
    std::optional<int> _max_chars;
    Callback _focus_in_cb;
    Callback _focus_out_cb;
    bool _shift_pressed = false;
    std::string _starting_text_var_str;
    std::vector<std::vector<tk::Widget>> btns;
    std::vector<SpecialKey> special_btns_data;

    void _key_press_cb(const tk::Event& event);
    void _spacebar_cb();
    void _shift_cb(const tk::Event& event);
    void _del_cb(const tk::Event& event);
    void _esc_cb(const tk::Event& event);
    void _ok_cb(const tk::Event& event);
    void _drawkeyboard();

private:
    std::vector<tk::Command> _bindings;
    tk::Command _space_cmd;
};
