#pragma once
// The configuration editors of the "Programs & Settings" tab. How the main
// window uses them:
//
//   define_shared_styles();                               // widgets/Styles.h
//   GuiPrgs prgs(tab_frame, dialogs, 0, 0);               // program editor, column 0
//   GuiSettings settings(tab_frame, dialogs, 1, 0);       // settings panel, column 1
//   connect_editors(prgs, settings);  // display unit function, unit labels, unit change
//   settings.set_unit_selection_cb([&](int from, int to) {  // optional: own callback
//       std::cout << "convert torques. from_unit: " << from << " to_unit: " << to << std::endl;
//       prgs.change_unit(from, to);   // throws FieldError: the selector goes back
//   });
//
//   // download received / configuration file read into fresh records:
//   try { load_configuration(prgs, settings, std::move(settings_rec), std::move(programs)); }
//   catch (const RecordRefused& e) { dialogs.show_error("...", e.what()); }  // nothing changed
//
//   // before an upload, a file save or a snapshot:
//   try { commit_configuration(prgs, settings); }   // then read settings.data_block, prgs.data_blocks
//   catch (const FieldError& e) { dialogs.show_error("...", e.what()); }   // e.field names the field
//
//   // a unit connected: copy identity and calibration into settings.data_block, then
//   settings.show_tool_fields();
//
// Forms and records meet only in these operations: typing changes no record.
#include <vector>

#include "editors/EditorErrors.h"
#include "editors/GuiPrgs.h"
#include "editors/GuiSettings.h"
#include "records/PrgsData.h"
#include "records/SettingsData.h"

// The program editor asks the settings panel for the display unit, its
// torque unit labels show the settings panel's unit, and picking a unit
// converts the program editor's torque texts (or is refused whole).
void connect_editors(GuiPrgs& prgs, GuiSettings& settings);

// Checks the settings record, its current program number (1..200) and all
// 200 programs before anything changes; then both panels adopt them and the
// program editor shows the current program in the record's unit. Throws
// RecordRefused and changes nothing when any check fails.
void load_configuration(GuiPrgs& prgs, GuiSettings& settings, SettingsData settings_rec,
                        std::vector<PrgsData> programs);

// Writes the shown program's number into the settings record, commits the
// settings panel and then the shown program in the display unit. Throws
// FieldError naming the field when a form refuses, and then no record has
// changed.
void commit_configuration(GuiPrgs& prgs, GuiSettings& settings);
