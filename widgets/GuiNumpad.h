#pragma once
// Modal on-screen numeric pad worked with the pointer. Every key writes the
// new text straight into the caller's text variable; escape and the close box
// put back the text it held at opening; OK hands the edit to the caller's
// confirmation callback or, without one, keeps the number within the limits.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tk/Bind.h"
#include "tk/Command.h"
#include "tk/Var.h"
#include "tk/Widget.h"
#include "widgets/CustomPopup.h"

// A limit of the pad as its opener gave it: an integer limit is written back
// as "9999", a real one as its shortest text ("12.5").
struct PadLimit {
    PadLimit(int v) : value(v), integral(true) {}       // NOLINT: implicit on purpose
    PadLimit(double v) : value(v), integral(false) {}   // NOLINT
    double value;
    bool integral;
    std::string text() const;
};

class GuiNumpad : public CustomPopup {
public:
    using ConfirmCb = std::function<void(const tk::Event& calling_event)>;

    // Widget names of the text keys, row by row.
    static const std::vector<std::vector<std::string>> row_of_chars;

    // text_var is the caller's and must outlive the pad.
    explicit GuiNumpad(tk::StringVar* text_var = nullptr, bool with_dot = false,
                       std::optional<PadLimit> max_value = {}, std::optional<PadLimit> min_value = {},
                       ConfirmCb on_confirm = {}, tk::Event calling_event = {}, int x = 20, int y = 20);

    // Shows the pad and returns at once; the grab makes it modal. A pad
    // without a text variable does not open.
    void open(std::optional<int> x = {}, std::optional<int> y = {});
    // Cancel: puts back the opening text and closes; never throws.
    void close();

    struct Data {
        std::optional<bool> with_dot;
        tk::StringVar* text_var = nullptr;
        std::optional<PadLimit> max_value;
        std::optional<PadLimit> min_value;
        ConfirmCb on_confirm;
    };
    // Replaces those five members; an absent entry leaves no value.
    void set_data(const Data& data_dict);

    // A picture key: its image, its widget name and what it does.
    struct SpecialKey {
        std::string image;
        std::string name;
        std::function<void()> handler;
    };

    tk::StringVar* _text_var;
    bool _with_dot;
    std::optional<PadLimit> _min_value;
    std::optional<PadLimit> _max_value;
    ConfirmCb _on_confirm;
    tk::Event _calling_event;
    std::optional<std::string> _starting_text_var;
    std::vector<std::vector<tk::Widget>> btns;
    std::vector<SpecialKey> special_btns_data;

    void _key_press_cb(const tk::Event& event);
    void _del_cb();
    void _esc_cb();
    // Throws when there is no callback and the text is not a number; the pad
    // stays open then.
    void _ok_cb();
    void _draw_numpad();

private:
    std::map<std::string, tk::Command> _key_bindings;  // by widget name
    std::vector<tk::Command> _special_cmds;
};
