#pragma once
// On/off control for a boolean record field: a label showing one of two
// pictures followed by "ON " or "OFF". A mouse click toggles it unless it is
// disabled; the forms set it from a record with force_switch, which never
// calls the command.
#include <functional>
#include <string>

#include "tk/Bind.h"
#include "tk/Command.h"
#include "tk/Photo.h"
#include "tk/Widget.h"
#include "widgets/GuiWdg.h"

class GuiSwitch : public GuiWdg {
public:
    // Makes its own photos of the pictures ToggleOff.PNG and ToggleOn.PNG
    // (tk::Error when either cannot be read) and the label in master,
    // without placing it.
    GuiSwitch(int id, const tk::Widget& master, const std::string& text = "OFF",
              std::function<void()> cmd = {});
    // The label's binding refers to this object: it stays where it was made.
    GuiSwitch(const GuiSwitch&) = delete;
    GuiSwitch& operator=(const GuiSwitch&) = delete;

    tk::Widget master;
    bool isOn = false;
    bool enabled = true;
    tk::Photo offImg;
    tk::Photo onImg;
    std::function<void()> cmd;

    // The click handler (release of mouse button 1 to 3 over the label).
    void _switch_func(const tk::Event& event);
    void set_enabled(bool enabled);
    void force_switch(bool val);

private:
    void _show();
    tk::Command _release_binding;
};
