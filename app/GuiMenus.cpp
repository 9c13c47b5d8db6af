// The menu bar: four menus whose entries call the main window's commands.
#include "app/Gui.h"

#include <functional>
#include <utility>

#include "tk/Call.h"
#include "tk/Functions.h"
#include "widgets/Pictures.h"

namespace {

constexpr const char* MENU_FONT = "Calibri 10";

}  // namespace

// Each menu is created, filled and only then hung on the bar; entries appear in the order of the
// calls, and the stored entry indices below depend on that order.
void Gui::_build_menus() {
    menubar = tk::Widget::create(root, "menu", {"-tearoff", 0});
    root.configure({"-menu", menubar});

    const auto make_menu = [&] { return tk::Widget::create(menubar, "menu", {"-tearoff", 0}); };
    const auto command = [&](const tk::Widget& menu, const char* label, std::function<void()> fn) {
        // Stored before the menu call, so that back() names this entry's own callback and the
        // callback outlives this method.
        _menu_commands.emplace_back(std::move(fn));
        menu.call({"add", "command", "-label", label, "-font", MENU_FONT, "-command", _menu_commands.back()});
    };
    const auto toggle = [&](const tk::Widget& menu, const char* label, std::function<void()> fn) {
        _menu_commands.emplace_back(std::move(fn));
        menu.call({"add", "command", "-label", label, "-font", MENU_FONT, "-state", "active", "-image",
                   off_toggle_img, "-compound", "right", "-command", _menu_commands.back()});
    };
    const auto cascade = [&](const tk::Widget& menu, const char* label) {
        menubar.call({"add", "cascade", "-label", label, "-font", MENU_FONT, "-menu", menu});
    };

    opts_menu = make_menu();
    // Entries are not disabled by link state here: call_connect returns at once when already
    // connected, call_disconnect when not.
    command(opts_menu, "Connect", [this] { call_connect(); });
    command(opts_menu, "Download", [this] { call_download(); });
    command(opts_menu, "Upload", [this] { call_upload(); });
    command(opts_menu, "Disconnect", [this] { call_disconnect(); });
    opts_menu.call({"add", "separator"});
    command(opts_menu, "Exit", [this] { call_exit(); });
    cascade(opts_menu, "Actions");

    file_menu = make_menu();
    command(file_menu, "Export to file", [this] { call_save(); });
    command(file_menu, "Import from file", [this] { call_load(); });
    cascade(file_menu, "Configuration");

    report_menu = make_menu();
    command(report_menu, "Save last report", [this] { call_save_single_report(); });
    command(report_menu, "Save all reports", [this] { call_save_all_reports(); });
    // Called without rows, which the export takes as the last report.
    command(report_menu, "Save last report's timeseries", [this] { call_export_measure_csv(); });
    command(report_menu, "Save all reports' timeseries", [this] { call_export_all_measure_csv(); });
    // Loaded before the first toggle() call, which hands off_toggle_img to its entry; the
    // autopaste entry below reuses it.
    off_toggle_img = load_picture("toggle_off.gif");
    on_toggle_img = load_picture("toggle_on.gif");
    // Tk counts entries from 0, and without a tear-off line the four commands above take 0 to 3,
    // so the toggle is 4. An entry inserted above it must raise this number.
    report_menu_autosave_entry_idx = 4;
    toggle(report_menu, "Autosave last report   ", [this] { call_toggle_autosave(); });
    report_menu.call({"add", "separator"});
    command(report_menu, "Delete", [this] { call_delete_reports(); });
    cascade(report_menu, "Reports");

    other_menu = make_menu();
    other_menu_autopaste_entry_idx = 0;
    // Starts at 0 to agree with the off picture that the entry is created with.
    _autopaste_mode = 0;
    toggle(other_menu, "Autopaste torque value   ", [this] { call_toggle_autopaste(); });
    cascade(other_menu, "Other");
}
