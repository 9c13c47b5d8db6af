#pragma once
// The settings panel: owns the unit's settings record, shows the connected
// tool's identity and calibration, holds the passcode rules and owns the
// display unit of the whole program (the record's unit field).
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/SettingsData.h"
#include "records/Units.h"
#include "tk/Bind.h"
#include "tk/Command.h"
#include "tk/Var.h"
#include "tk/Widget.h"
#include "widgets/Dialogs.h"
#include "widgets/GuiNumpad.h"
#include "widgets/GuiSwitch.h"
#include "widgets/GuiWdg.h"

class GuiSettings {
public:
    // Called with (old unit, new unit) when the operator picks a unit; it
    // converts what must follow the unit and throws when it cannot, which
    // puts the selector back.
    using UnitSelectionCb = std::function<void(int from_unit, int to_unit)>;

    GuiSettings(const tk::Widget& root, Dialogs& dialogs, int col = 0, int row = 0);
    ~GuiSettings();
    GuiSettings(const GuiSettings&) = delete;
    GuiSettings& operator=(const GuiSettings&) = delete;

    // Commits the panel into data_block. All or nothing: throws FieldError
    // (a passcode of fewer than four digits, cycles that do not read).
    void from_wdgs_to_datablock();
    // Shows data_block. All or nothing: throws RecordRefused (an index or a
    // passcode out of range) and the panel keeps what it showed.
    void from_datablock_to_wdgs();
    // The display unit: data_block's unit field.
    int get_current_unit() const;
    // An empty cb keeps the one set before.
    void set_unit_selection_cb(UnitSelectionCb cb);
    // Checks rec, then makes it data_block and shows it; throws RecordRefused
    // and changes nothing otherwise.
    void adopt_settings(SettingsData rec);
    // Why the panel cannot show rec, or empty when it can.
    static std::string check_record(const SettingsData& rec);
    // Shows the tool's identity and calibration from data_block (after the
    // main window has copied them in on connection), calibration torques in
    // the display unit.
    void show_tool_fields();

    // --- the panel's parts, by the names the design gives them ---
    std::unique_ptr<GuiNumpad> popup;
    UnitSelectionCb _unit_sel_cb;
    int _current_unit = Units_e::CNM;
    int _just_selected_unit = Units_e::UNKNOWN;
    SettingsData data_block;

    tk::Widget container;
    tk::Widget lbl_title;
    tk::StringVar _textvar_model, _textvar_serialnum, _textvar_cycles, _textvar_unit, _textvar_reset,
        _textvar_barcode, _textvar_passcode, _textvar_lang;
    std::vector<std::string> unit_values, reset_values, barcode_values, language_values;
    GuiWdg lbl_model{0}, lbl_serial{0}, lbl_cycles{0}, cbox_unit{0}, cbox_reset{0}, cbox_barcode{0},
        entry_passcode{0}, cbox_lang{0};
    std::unique_ptr<GuiSwitch> switch_passcode, switch_tqmode, switch_showstats, switch_blockonusbmissing,
        switch_dockenable_on;
    tk::Widget fatc_container;
    std::array<tk::StringVar, 3> _textvars_fatc_adc, _textvars_fatc_tq;
    std::array<tk::Widget, 3> lbls_fatc_adc, lbls_fatc_tq, lbls_fatc_unit;

    // --- handlers, called by the toolkit ---
    void _selected_unit_callback(const tk::Event& event);
    bool _passcode_key_validation(const tk::Event& event);  // false: "break"
    bool _passcode_focus_validation(const tk::Event& event);
    void _passcode_open_numpad(const tk::Event& event);

private:
    GuiWdg _add_fixed(const tk::Widget& container, int row_ind, const std::string& lbl_text, int data_id,
                      tk::StringVar& stringvar);
    GuiWdg _add_combo(const tk::Widget& container, int row_ind, const std::string& lbl_text, int data_id,
                      tk::StringVar& stringvar, const std::vector<std::string>& values);
    std::unique_ptr<GuiSwitch> _add_switch(const tk::Widget& container, int row_ind, const std::string& lbl_text,
                                           int data_id);
    void _add_passcode(const tk::Widget& container, int row_ind, const std::string& lbl_text,
                       tk::StringVar& stringvar);
    tk::Widget _caption(const tk::Widget& parent, int row_ind, const std::string& text,
                        const char* font = nullptr) const;
    void _add_fatc(int row_ind);
    void _show_calibration(int unit);
    bool _passcode_complete() const;
    bool _hold_passcode_focus();

    Dialogs& _dialogs;
    std::vector<tk::Command> _handles;
};
