/*
 * Links the two panels by callbacks and moves their records in and out together. Loading goes from
 * the checks to the programs and then the settings; committing goes from the settings to the shown
 * program, with a saved copy to undo a failure halfway.
 */
#include "editors/Editors.h"

#include <string>

void connect_editors(GuiPrgs& prgs, GuiSettings& settings) {
    // Both callbacks hold references, so neither panel may be called through them after the other
    // is gone.
    prgs.set_get_unit_function([&settings] { return settings.get_current_unit(); });
    prgs.show_unit_labels(settings._textvar_unit);
    settings.set_unit_selection_cb([&prgs](int from_unit, int to_unit) { prgs.change_unit(from_unit, to_unit); });
}

void load_configuration(GuiPrgs& prgs, GuiSettings& settings, SettingsData settings_rec,
                        std::vector<PrgsData> programs) {
    if (std::string why = GuiSettings::check_record(settings_rec); !why.empty())
        throw RecordRefused("Settings: " + why);
    const FieldValue current = settings_rec.get_datafield_value(settings_rec.id_prgcurr);
    // A value that is not a number becomes 0 and fails the range test, whose negated form also
    // refuses a NaN.
    const double n = is_number(current) ? value_to_real(current) : 0;
    if (!(n >= 1 && n <= CVARS_PRGS_NUM))
        throw RecordRefused("The current program " + value_to_text(current) + " is not one of 1 to " +
                            std::to_string(CVARS_PRGS_NUM) + ".");
    // The programs are checked (and adopted) first: the settings record
    // passed its check, so adopting it afterwards cannot fail.
    const int unit = static_cast<int>(value_to_int(settings_rec.get_datafield_value(settings_rec.id_unit)));
    // The settings panel still holds the old unit here, so the record's unit is lent to the editor
    // and the previous function is put back on both ways out.
    std::function<int()> keep = prgs._get_unit_function;
    prgs.set_get_unit_function([unit] { return unit; });
    try {
        prgs.adopt_programs(std::move(programs), static_cast<int>(n));
    } catch (...) {
        prgs.set_get_unit_function(keep);
        throw;
    }
    prgs.set_get_unit_function(keep);
    settings.adopt_settings(std::move(settings_rec));
}

void commit_configuration(GuiPrgs& prgs, GuiSettings& settings) {
    SettingsData before = settings.data_block;
    settings.data_block.set_datafield_value(settings.data_block.id_prgcurr,
                                            static_cast<std::int64_t>(prgs.get_prg_curr()));
    try {
        settings.from_wdgs_to_datablock();
        prgs.from_wdgs_to_datablock(prgs.get_prg_curr() - 1, settings.get_current_unit());
    } catch (...) {
        settings.data_block = std::move(before);
        throw;
    }
}
