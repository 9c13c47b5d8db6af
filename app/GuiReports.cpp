// Reports as Excel workbooks (on demand and autosaved), timeseries CSV
// export, deleting all reports, and the auto-paste switch.
//
// Not built yet: the menu entries exist and do nothing until then.
#include "app/Gui.h"

void Gui::call_save_single_report() {}

void Gui::call_save_all_reports() {}

void Gui::call_export_measure_csv() {}

void Gui::call_export_all_measure_csv() {}

void Gui::call_toggle_autosave() {}

void Gui::call_autosave_onclose() {}

void Gui::call_delete_reports() {}

void Gui::call_toggle_autopaste() {}

void Gui::_autosave_report(int) {}
