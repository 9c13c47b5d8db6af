// Methods the panels call back into, and a few that nothing calls yet.
#include <iostream>

#include "app/Gui.h"

void Gui::new_tab_selected() {
    std::cout << notebook.call({"index", "current"}).str() << std::endl;
    if (_new_tab_selected_cb) _new_tab_selected_cb();
}

void Gui::set_new_tab_selected_cb(std::function<void()> cb) { _new_tab_selected_cb = std::move(cb); }

bool Gui::check_for_my_worker_disconnection() const { return _flag_disconnection_happened; }

void Gui::mark_my_worker_disconnection_as_checked() { _flag_disconnection_happened = false; }

void Gui::show_debug_messagebox() { _dialogs.show_warning("DEBUG", "Debug mode!", root.path()); }
