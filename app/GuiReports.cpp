// Reports as Excel workbooks (on demand and autosaved), deleting all reports,
// and the two menu switches (autosave, auto-paste).
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/Gui.h"
#include "app/SaveFailure.h"
#include "table/ResultRow.h"
#include "tk/Interp.h"
#include "widgets/AutopastePopup.h"

namespace {

FileDialogOptions report_dialog(const std::string& title, const std::string& parent) {
    FileDialogOptions o;
    o.title = title;
    o.parent = parent;
    o.filetypes = {{"Marvane Report", ".xlsx"}};
    o.defaultextension = ".xlsx";
    o.confirmoverwrite = true;
    return o;
}

void print_error(const std::exception& e) { std::cout << tk::one_line(e.what()) << std::endl; }

// An autosave with nothing to save yet (autosave off, no report, no result):
// printed only, as no report is lost.
struct NothingToSave : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "2024-03-05" and "14:07:09" give "2024-03-05-14-07-09.xlsx".
std::string autosave_name(const std::string& date, const std::string& time) {
    std::string name = date;
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = time.find(':', from);
        name += '-';
        name += time.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    return name + ".xlsx";
}

void show_switch(const tk::Widget& menu, int entry, const tk::Photo& picture) {
    menu.call({"entryconfigure", entry, "-image", picture});
}

}  // namespace

void Gui::call_save_single_report() {
    std::string path;
    try {
        path = _dialogs.ask_save_filename(report_dialog("Save last report", root.path()));
        if (path.empty()) return;
        const auto& trackers = acq_chart_obj->m_trackers;
        if (trackers.empty()) throw std::runtime_error("no report to save");
        // False means nothing reached the disk: never a success box for that.
        if (!_rp_manager->export_single_report(path, std::ssize(trackers) - 1, trackers, _settings_record(),
                                               table_obj->_permanent_rows))
            throw std::runtime_error("the last report was not written to " + path);
        _dialogs.show_info("Save report", "Report successfully saved!", root.path());
    } catch (const std::exception& e) {
        _dialogs.show_error("Save report", save_failure("Failed to save the current report!", path, e), root.path());
        print_error(e);
    }
}

void Gui::call_save_all_reports() {
    std::string path;
    try {
        path = _dialogs.ask_save_filename(report_dialog("Save all reports", root.path()));
        if (path.empty()) return;
        if (!_rp_manager->export_all(path, acq_chart_obj->m_trackers, _settings_record(), table_obj->_permanent_rows))
            throw std::runtime_error("no report was written to " + path);
        _dialogs.show_info("Save all reports", "Report successfully saved!", root.path());
    } catch (const std::exception& e) {
        print_error(e);
        _dialogs.show_error("Save all reports", save_failure("Operation Failed!", path, e), root.path());
    }
}

void Gui::call_toggle_autosave() {
    if (_autosave_path && !_autosave_path->empty()) {
        _autosave_path.reset();
        show_switch(report_menu, report_menu_autosave_entry_idx, off_toggle_img);
        return;
    }
    std::string folder = _dialogs.ask_directory("Set auto-save path", root.path());
    if (folder.empty()) {
        _autosave_path.reset();
        show_switch(report_menu, report_menu_autosave_entry_idx, off_toggle_img);
        return;
    }
    _autosave_path = std::move(folder);
    show_switch(report_menu, report_menu_autosave_entry_idx, on_toggle_img);
}

// Named after the date and time of the report's first result, so the same
// report saved again replaces its own file and no other.
std::optional<std::string> Gui::_autosave_failure(int report_idx) {
    // Until the name is made, the folder is the file that failed.
    std::string path = _autosave_path.value_or("");
    try {
        // Without a folder the name would land in the file system's root.
        if (path.empty()) throw NothingToSave("autosave is off");
        const auto tracker = acq_chart_obj->get_tracker(report_idx);
        if (!tracker) throw NothingToSave("no report " + std::to_string(report_idx));
        const auto [first, end] = tracker->get_boundaries();
        std::cout << first << " " << end << std::endl;
        const auto& rows = table_obj->_permanent_rows;
        if (first >= end) throw NothingToSave("report " + std::to_string(report_idx) + " has no result yet");
        if (first < 0 || static_cast<std::size_t>(first) >= rows.size())
            throw std::runtime_error("report " + std::to_string(report_idx) + " starts past the last result row");
        const auto pieces = read_result_row(rows[static_cast<std::size_t>(first)].second);
        if (!pieces) throw std::runtime_error("the report's first row has no date and time: " +
                                              rows[static_cast<std::size_t>(first)].second);
        path += (path.ends_with('/') ? "" : "/") + autosave_name(pieces->date, pieces->time);
        if (!_rp_manager->export_single_report(path, report_idx, acq_chart_obj->m_trackers, _settings_record(), rows))
            throw std::runtime_error("report " + std::to_string(report_idx) + " was not written to " + path);
        return std::nullopt;
    } catch (const NothingToSave& e) {
        print_error(e);
        return std::nullopt;
    } catch (const std::exception& e) {
        print_error(e);
        return failed_file(path, e);
    }
}

// The operator believes the reports are kept: a report that was not is told.
void Gui::_autosave_report(int report_idx) {
    if (const auto failure = _autosave_failure(report_idx))
        _dialogs.show_error("Autosave", "Failed to autosave a report!\n" + *failure, root.path());
}

bool Gui::call_autosave_onclose() {
    if (!_autosave_path || _autosave_path->empty()) return true;
    const auto failure = _autosave_failure(static_cast<int>(std::ssize(acq_chart_obj->m_trackers)) - 1);
    if (!failure) return true;
    return _dialogs.ask_yes_no("Autosave", "The last report could not be saved to " + *failure + ". Close anyway?",
                               root.path()) == ANSWER_YES;
}

void Gui::call_delete_reports() {
    try {
        const Answer_e answer = _dialogs.ask_yes_no(
            "Delete All Reports?", "All reports will be eliminated. Are you sure you want to proceed?", root.path());
        if (answer != ANSWER_YES) return;
        chart_obj->clean();
        acq_chart_obj->clean();
        acq_chart_obj->update_chart();
        table_obj->clean();
        // The display keeps the values it shows; only its status goes back.
        actual_display_obj->update({.status = display::READY});
        _put(Message(QCode_e::WINDUP_MEASURE_ID));
    } catch (const std::exception& e) {
        print_error(e);
        _dialogs.show_error("Delete Report & Measures", "Operation failed!", root.path());
    }
}

void Gui::call_toggle_autopaste() {
    if (_autopaste_mode == 1 || _autopaste_mode == 2) {
        _autopaste_mode = 0;
        show_switch(other_menu, other_menu_autopaste_entry_idx, off_toggle_img);
        return;
    }
    AutopastePopup popup(100, 100);
    // A dialog closed without OK gives no mode: off, as before.
    _autopaste_mode = popup.open().value_or(0);
    const bool on = _autopaste_mode == 1 || _autopaste_mode == 2;
    show_switch(other_menu, other_menu_autopaste_entry_idx, on ? on_toggle_img : off_toggle_img);
}
