/*
 * Switches a label between two pictures and texts to follow isOn. A click passes through
 * _switch_func, which flips the state and then runs cmd; force_switch sets the state directly,
 * even while disabled, and both redraw through _show.
 */
#include "widgets/GuiSwitch.h"

#include <utility>

#include "widgets/Pictures.h"

GuiSwitch::GuiSwitch(int id, const tk::Widget& master, const std::string& text, std::function<void()> cmd)
    : GuiWdg(id), master(master) {
    offImg = load_picture("ToggleOff.PNG");
    onImg = load_picture("ToggleOn.PNG");
    this->cmd = std::move(cmd);
    _wdg = tk::Widget::create(master, "ttk::label",
                              {"-compound", "left", "-image", offImg, "-background", "white", "-foreground", "black",
                               "-borderwidth", 0, "-takefocus", 0, "-text", text, "-font", "Calibri 11",
                               "-anchor", "w"});
    // tk::bind takes buttons 1 to 3 only, so the wheel never toggles.
    _release_binding = tk::bind(_wdg, "<ButtonRelease>", [this](const tk::Event& e) { _switch_func(e); });
}

void GuiSwitch::_show() {
    if (isOn)
        _wdg.configure({"-image", onImg, "-text", "ON "});
    else
        _wdg.configure({"-image", offImg, "-text", "OFF"});
}

void GuiSwitch::_switch_func(const tk::Event&) {
    if (!enabled) return;
    isOn = !isOn;
    _show();
    // Runs last, so the command already reads the new isOn.
    if (cmd) cmd();
}

void GuiSwitch::set_enabled(bool enabled) {
    // This flag is what blocks clicks; the ttk state below does not stop the binding from firing.
    this->enabled = enabled;
    _wdg.call({"state", enabled ? "!disabled" : "disabled"});
}

void GuiSwitch::force_switch(bool val) {
    isOn = val;
    _show();
}
