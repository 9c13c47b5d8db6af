// Methods the panels call back into, and a few that nothing calls yet.
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Gui.h"
#include "tk/Functions.h"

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

// The results table reaches the live chart's measures and reports only
// through these.
void Gui::_wire_table_callbacks() {
    table_obj->set_get_measures_to_compare_cb(
        [this](const std::vector<Table::IdRow>& rows) { return get_comparable_measures(rows); });
    table_obj->set_compare_cb([this](const ComparableRows& rows) { compare_measures(rows); });
    table_obj->set_get_tracker_cb([this](int idx) { return _table_get_tracker_cb(idx); });
    table_obj->set_cboxpr_selecetd_cb([this] { return _table_prg_selected_cb(); });
}

std::optional<ComparableRows> Gui::get_comparable_measures(const std::vector<Table::IdRow>& table_measures_rows) const {
    ComparableRows kept;
    for (const auto& [id, text] : table_measures_rows) {
        if (id < 0 || id > std::numeric_limits<int>::max()) continue;
        if (auto m = acq_chart_obj->find_measure(static_cast<int>(id))) kept.emplace_back(std::move(m), text);
    }
    if (kept.empty()) return std::nullopt;
    return kept;
}

void Gui::compare_measures(const ComparableRows& measures) {
    if (measures.size() < 2) return;
    popup_compare_measures.reset();
    popup_compare_measures =
        std::make_unique<GuiComparePopup>(tk::winfo_int("x", root), tk::winfo_int("y", root), measures);
    popup_compare_measures->set_unit(
        static_cast<int>(table_obj->_table_data.get_datafield_int(table_obj->_table_data.id_unit)));
    popup_compare_measures->open();
}

std::shared_ptr<MeasureTracker> Gui::_table_get_tracker_cb(int idx) const { return acq_chart_obj->get_tracker(idx); }

std::optional<Table::SelectedReport> Gui::_table_prg_selected_cb() const {
    const int idx = table_obj->cbox_prg.call({"current"}).to_int();
    const auto data = acq_chart_obj->get_tracker_data(idx);
    const auto [first, last] = acq_chart_obj->get_tracker_boundaries(idx);
    auto text = [](const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("None"); };
    std::cout << "_table_prg_selected_cb  tracker " << idx << " first_idx " << text(first) << ", last_idx "
              << text(last) << std::endl;
    if (!data || !first || !last) return std::nullopt;
    return Table::SelectedReport{.first = *first, .last = *last, .record = *data};
}
