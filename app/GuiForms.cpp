// The main window's access to the configuration forms: their records, the
// commit of what the forms show, and adopting a whole configuration.
#include <iostream>

#include "app/Gui.h"
#include "editors/Editors.h"
#include "records/CommonVars.h"

SettingsData& Gui::_settings_record() { return settings_obj->data_block; }

std::vector<PrgsData>& Gui::_program_records() { return prgs_obj->data_blocks; }

void Gui::_commit_forms() { commit_configuration(*prgs_obj, *settings_obj); }

void Gui::_adopt_configuration(SettingsData settings, std::vector<PrgsData> programs, const char* source) {
    const std::int64_t n = settings.get_datafield_int(settings.id_prgcurr);
    if (n < 1 || n > CVARS_PRGS_NUM) {
        // Never an index: the editor would be asked for a program that does not exist.
        std::cout << "current program " << n << " from the " << source << " is outside 1.." << CVARS_PRGS_NUM
                  << ": program 1 shown" << std::endl;
        settings.set_datafield_value(settings.id_prgcurr, std::int64_t{1});
    }
    load_configuration(*prgs_obj, *settings_obj, std::move(settings), std::move(programs));
}

void Gui::_adopt_unit_identity(const SettingsData& unit) {
    SettingsData& mine = settings_obj->data_block;
    for (int id : {unit.id_unit_fwversion, unit.id_td_encpulses, unit.id_td_mintq, unit.id_td_maxtq,
                   unit.id_td_errcycles, unit.id_td_fatc_AD_0, unit.id_td_fatc_Tq_0, unit.id_td_fatc_AD_1,
                   unit.id_td_fatc_Tq_1, unit.id_td_fatc_AD_2, unit.id_td_fatc_Tq_2, unit.id_td_modelstring,
                   unit.id_td_serial, unit.id_td_fwversion})
        mine.set_datafield_value(id, unit.field_array.at(static_cast<std::size_t>(id)).value);
    _set_fatcs(mine);
}
