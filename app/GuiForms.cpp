// The main window's access to the configuration forms: their records, the
// commit of what the forms show, and adopting a whole configuration.
#include <iostream>

#include "app/Gui.h"
#include "records/CommonVars.h"

SettingsData& Gui::_settings_record() { return _forms_settings; }

std::vector<PrgsData>& Gui::_program_records() { return _forms_programs; }

void Gui::_commit_forms() {
    _settings_record().set_datafield_value(_settings_record().id_prgcurr, std::int64_t{_forms_prg_curr});
}

void Gui::_adopt_configuration(const SettingsData& settings, const std::vector<PrgsData>& programs,
                               const char* source) {
    _settings_record() = settings;
    _program_records() = programs;
    _forms_prg_curr = _shown_program_of(settings, source);
}

void Gui::_adopt_unit_identity(const SettingsData& unit) {
    SettingsData& mine = _settings_record();
    for (int id : {unit.id_unit_fwversion, unit.id_td_encpulses, unit.id_td_mintq, unit.id_td_maxtq,
                   unit.id_td_errcycles, unit.id_td_fatc_AD_0, unit.id_td_fatc_Tq_0, unit.id_td_fatc_AD_1,
                   unit.id_td_fatc_Tq_1, unit.id_td_fatc_AD_2, unit.id_td_fatc_Tq_2, unit.id_td_modelstring,
                   unit.id_td_serial, unit.id_td_fwversion})
        mine.set_datafield_value(id, unit.field_array.at(static_cast<std::size_t>(id)).value);
}

int Gui::_shown_program_of(const SettingsData& settings, const char* source) {
    const std::int64_t n = settings.get_datafield_int(settings.id_prgcurr);
    if (n >= 1 && n <= CVARS_PRGS_NUM) return static_cast<int>(n);
    // Never an index: the editor would be asked for a program that does not exist.
    std::cout << "current program " << n << " from the " << source << " is outside 1.." << CVARS_PRGS_NUM
              << ": program 1 shown" << std::endl;
    return 1;
}
