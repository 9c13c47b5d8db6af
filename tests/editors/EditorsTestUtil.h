#pragma once
// A toplevel with both editors wired as the main window wires them, and the
// operator's hands: focus, typed keys, picks in comboboxes, clicks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "editors/Editors.h"
#include "records/NumFormat.h"
#include "tests/support/tk/TkTest.h"
#include "tk/Call.h"
#include "tk/Error.h"
#include "tk/Functions.h"
#include "tk/Widget.h"
#include "widgets/RecordingDialogs.h"

namespace etest {

struct Editors {
    RecordingDialogs dialogs;
    tk::Widget top;
    std::unique_ptr<GuiPrgs> prgs;
    std::unique_ptr<GuiSettings> settings;

    explicit Editors(bool connect = true) {
        top = tk::Widget::create(tk::Widget::root(), "toplevel");
        prgs = std::make_unique<GuiPrgs>(top, dialogs, 0, 0);
        settings = std::make_unique<GuiSettings>(top, dialogs, 1, 0);
        if (connect) connect_editors(*prgs, *settings);
        tk::update();
    }
    ~Editors() {
        settings.reset();
        prgs.reset();
        top.destroy();
        tk::test::pump();
    }
};

// Gives w the keyboard focus, as a click into it would.
inline void focus(const tk::Widget& w) {
    tk::test::take_keyboard(w, std::chrono::milliseconds(1000));
    tk::test::pump();
}

inline std::string focused() { return tk::call_str({"focus"}); }

// One key press (and release) in the widget that has the focus.
inline void key(const tk::Widget& w, const std::string& keysym) {
    tk::event_generate(w, "<KeyPress>", {"-keysym", keysym});
    tk::event_generate(w, "<KeyRelease>", {"-keysym", keysym});
    tk::test::pump();
}

// Keysym of one typed character.
inline std::string keysym_of(char c) {
    switch (c) {
    case '.': return "period";
    case '-': return "minus";
    case ',': return "comma";
    case ' ': return "space";
    default: return std::string(1, c);
    }
}

// Types text into w, which must have the focus.
inline void type(const tk::Widget& w, const std::string& text) {
    for (char c : text) key(w, keysym_of(c));
}

// Empties w and types text, as the operator would (select all, type).
inline void retype(const tk::Widget& w, const std::string& text) {
    focus(w);
    w.call({"delete", 0, "end"});
    type(w, text);
}

// Picks a value of a read-only combobox as the operator does.
inline void pick(const tk::Widget& cbox, const std::string& value) {
    cbox.call({"set", value});
    tk::event_generate(cbox, "<<ComboboxSelected>>");
    tk::test::pump();
}

inline void click(const tk::Widget& w) {
    tk::event_generate(w, "<ButtonPress-1>", {"-x", 2, "-y", 2});
    tk::event_generate(w, "<ButtonRelease-1>", {"-x", 2, "-y", 2});
    tk::test::pump();
}

inline void double_click(const tk::Widget& w, int button = 1) {
    const std::string b = std::to_string(button);
    for (int i = 0; i < 2; ++i) {
        tk::event_generate(w, "<ButtonPress-" + b + ">", {"-x", 2, "-y", 2});
        tk::event_generate(w, "<ButtonRelease-" + b + ">", {"-x", 2, "-y", 2});
    }
    tk::test::pump();
}

inline std::string text(const tk::Widget& w) { return w.call({"get"}).str(); }

}  // namespace etest

namespace etest {

// Picks the display unit in the settings panel, as the operator does.
inline void set_unit(Editors& ed, int unit) { pick(ed.settings->cbox_unit._wdg, std::string(UNITS_AS_STRINGS[unit])); }

// Every text, switch and combobox state the program form shows.
inline std::vector<std::string> form_state(const GuiPrgs& p) {
    std::vector<std::string> out;
    for (const GuiWdg* w : p.wdgs) {
        if (auto* sw = dynamic_cast<const GuiSwitch*>(w))
            out.push_back(std::string(sw->isOn ? "on" : "off") + (sw->enabled ? "" : " locked"));
        else
            out.push_back(text(w->_wdg) + " " + w->_wdg.cget_str("-state"));
    }
    return out;
}

inline Bytes packed(const std::vector<PrgsData>& blocks) {
    Bytes b;
    for (const PrgsData& r : blocks) r.append_values_to_bytearray(b);
    return b;
}

}  // namespace etest

#include "widgets/GuiKeyboard.h"
#include "widgets/GuiNumpad.h"

namespace etest {

// A key of a pad or keyboard by its widget name ("7", "dot", "ok"): all
// keys are children of the frame of the first one.
template <class Pad>
tk::Widget pad_key(const Pad& pad, const std::string& name) {
    const std::string first = pad.btns.at(0).at(0).path();
    tk::Widget k(first.substr(0, first.rfind('.') + 1) + name);
    if (!k.exists()) ADD_FAILURE() << "no key " << name;
    return k;
}

// The pad's picture keys are buttons with a command; every other key, and
// every key of the keyboard, acts on a press.
template <class Pad>
void pad_press(const Pad& pad, const std::string& name) {
    tk::Widget k = pad_key(pad, name);
    if (std::is_same_v<Pad, GuiNumpad> && (name == "ok" || name == "esc" || name == "del"))
        k.call({"invoke"});
    else
        tk::event_generate(k, "<ButtonPress-1>");
    tk::test::pump();
}

}  // namespace etest
