/*
 * Builds a window with one bar and moves it as work advances. open must come first, as it creates
 * the widgets; after that set_value and increment both pass their target to _apply, which stores
 * it in _value and redraws. Exceptions from that step end in an error box instead of reaching the
 * caller.
 */
#include "widgets/GuiProgressPopup.h"

#include <exception>
#include <iostream>
#include <utility>

#include "tk/Error.h"
#include "tk/Functions.h"

GuiProgressPopup::GuiProgressPopup(Dialogs& dialogs, int x, int y, std::string title, double max_val)
    : CustomPopup(x, y), _max_val(max_val), _title(std::move(title)), _dialogs(dialogs) {}

void GuiProgressPopup::open() {
    _open();
    tk::wm({"title", popup, _title});
    container = tk::Widget::create(popup, "frame", {"-background", "red"});
    container.grid({"-column", 0, "-row", 0, "-sticky", "NSWE"});
    progressbar = tk::Widget::create(container, "ttk::progressbar",
                                     {"-orient", "horizontal", "-mode", "determinate", "-length", 250,
                                      "-maximum", _max_val});
    progressbar.grid({"-column", 0, "-row", 0, "-sticky", "NSWE"});
}

// A popup that was never opened is not valid and so does not count as closed: an early update
// reaches _apply and is reported.
bool GuiProgressPopup::_closed() const { return popup.valid() && !popup.exists(); }

void GuiProgressPopup::_apply(double value) {
    _value = value;
    if (!progressbar.valid()) throw tk::Error("the progress dialog is not open");
    // With a maximum of 100, 95 plus 10 gives 105: the bar stops and the next increment counts
    // from 0.
    if (_value <= _max_val) {
        progressbar.configure({"-value", _value});
    } else {
        progressbar.call({"stop"});
        _value = 0;
    }
    tk::update();
}

void GuiProgressPopup::set_value(double value) {
    // A closed window wants no more updates; answering each later progress
    // message with a failure box would stack one box per program.
    if (_closed()) return;
    try {
        _apply(value);
    } catch (const std::exception& e) {
        _dialogs.show_error("", "Operation failed: " + _title + "\n msg: " + e.what());
    }
}

void GuiProgressPopup::increment(double delta) {
    if (_closed()) return;
    try {
        _apply(_value + delta);
    } catch (const std::exception& e) {
        std::cout << "GuiProgressPopup increment err: " << e.what() << std::endl;
        _dialogs.show_error("", "Operation failed!");
    }
}
