#pragma once
// Pop-up menus opened at the pointer: a plain menu without tear-off line,
// and the chart's navigation menu built from (label, action) pairs.
//     ToolbarPopup menu(e.x_root, e.y_root, canvas, {{"Home", [&] { ... }}, ...});
//     menu.open();            // posts it; the menu's grab is released afterwards
//     menu.move_to(x, y);     // the same menu, opened elsewhere next time
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tk/Command.h"
#include "tk/Widget.h"

class GuiRightClickPopup {
public:
    using Entries = std::vector<std::pair<std::string, std::function<void()>>>;

    GuiRightClickPopup(int x = 20, int y = 20, const tk::Widget& root = tk::Widget::root(), const Entries& data = {});
    // The menu goes with its owner: a menu is reused or destroyed, never left behind.
    virtual ~GuiRightClickPopup();
    GuiRightClickPopup(const GuiRightClickPopup&) = delete;
    GuiRightClickPopup& operator=(const GuiRightClickPopup&) = delete;

    // Shows the menu at (_x, _y); its grab is released afterwards, also when
    // showing it failed.
    void open();
    void move_to(int x, int y) {
        _x = x;
        _y = y;
    }

    const tk::Widget& menu() const { return _menu; }

protected:
    tk::Widget _root;
    tk::Widget _menu;
    int _x;
    int _y;
};

// The chart's navigation menu: one command entry in "Calibri 12" per pair.
class ToolbarPopup : public GuiRightClickPopup {
public:
    ToolbarPopup(int x = 20, int y = 20, const tk::Widget& root = tk::Widget::root(), const Entries& data = {});

private:
    std::vector<tk::Command> _commands;
};
