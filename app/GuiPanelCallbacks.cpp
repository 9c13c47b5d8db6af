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

void Gui::_unit_selection_cb(int from_unit, int to_unit) {
    std::cout << "convert torques. from_unit: " << from_unit << " to_unit: " << to_unit << std::endl;
    // All four texts or none: a text that does not read refuses the unit, and
    // the settings panel puts its selector back.
    prgs_obj->change_unit(from_unit, to_unit);
}

void Gui::_new_prg_sel_cb() {
    const int unit = settings_obj->get_current_unit();
    if (unit != Units_e::CNM) _unit_selection_cb(Units_e::CNM, unit);
}

// The settings panel shows the identity and calibration of the record it
// holds; the connection has just copied them into it.
void Gui::_set_fatcs(const SettingsData&) {
    settings_obj->show_tool_fields();
}
