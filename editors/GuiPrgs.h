#pragma once
// The program editor: owns the unit's 200 tightening programs and shows one
// at a time in a form with input filters, focus rules, caps, the torque limit
// rule, on-screen pads and a copy dialog. Records change only on a commit;
// typing changes no record.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/PrgsData.h"
#include "records/Units.h"
#include "tk/Bind.h"
#include "tk/Command.h"
#include "tk/Var.h"
#include "tk/Widget.h"
#include "widgets/CustomPopup.h"
#include "widgets/Dialogs.h"
#include "widgets/GuiSwitch.h"
#include "widgets/GuiWdg.h"

class CopyPastePopup;

// "OFF" followed by the torque unit texts: position k > 0 is unit k - 1.
extern const std::vector<std::string> SUBSTITUTE_UNITS_AS_STRINGS;

class GuiPrgs {
public:
    // Builds the panel in root at (col, row) and shows program 1 in cNm.
    // Message boxes (refused selections, failed copies) go through dialogs,
    // which must outlive the panel.
    GuiPrgs(const tk::Widget& root, Dialogs& dialogs, int col = 1, int row = 0);
    ~GuiPrgs();
    GuiPrgs(const GuiPrgs&) = delete;
    GuiPrgs& operator=(const GuiPrgs&) = delete;

    // --- what the main window calls ---
    int get_prg_curr() const { return _prg_curr; }
    // Commits the form into data_blocks[prind]; the torque texts stand in
    // from_unit. All or nothing: throws FieldError naming the field, and then
    // the record is untouched. A field still showing its loaded text keeps
    // the record's exact value.
    void from_wdgs_to_datablock(int prind, int from_unit = Units_e::CNM);
    // Shows data_blocks[prind] with its torques in to_unit. All or nothing:
    // throws RecordRefused (an index out of range) and the form keeps what
    // it showed. Sets neither _prg_curr nor the picker (see show_program).
    void from_datablock_to_wdgs(int prind, int to_unit = Units_e::CNM);
    // The display unit, asked at every load and commit; none means cNm.
    void set_get_unit_function(std::function<int()> cb);
    // Shows program `number` (1..200) in the display unit and points
    // _prg_curr and the picker at it, without committing the form first.
    // Throws RecordRefused, changing nothing, for a bad number or record.
    void show_program(int number);
    // Checks all records first, then replaces data_blocks and shows
    // program `prg_curr` (1..200) in the display unit. Throws RecordRefused
    // (why, in a sentence) and changes nothing when anything is wrong.
    void adopt_programs(std::vector<PrgsData> blocks, int prg_curr);
    // Why the form cannot show rec, or empty when it can.
    static std::string check_record(const PrgsData& rec);
    // Converts the four torque texts from one unit to the other; a text still
    // showing its loaded value is shown anew from the record, so switching
    // back and forth never drifts. All or nothing: throws FieldError.
    void change_unit(int from_unit, int to_unit);
    // Makes the four torque unit labels show var (the display unit's text).
    void show_unit_labels(const tk::StringVar& var);

    // --- the panel's parts, by the names the design gives them ---
    std::vector<PrgsData> data_blocks;  // index = program number - 1
    int _prg_curr = 1;
    std::unique_ptr<CustomPopup> popup;  // the pad or keyboard opened last
    std::function<int()> _get_unit_function;

    tk::Widget root;
    tk::Widget container;
    tk::Widget pr_container;
    tk::Widget lbl_pr;
    tk::StringVar _textvar_pr;
    tk::Widget cbox_pr;
    tk::Widget btn_copy_paste;
    tk::Widget wdg_container;
    std::vector<std::string> lbls_strings;
    tk::StringVar _textvar_lblunit{"cNm"};
    std::vector<GuiWdg*> wdgs;  // the 19 field wrappers in form order

    tk::StringVar _textvar_descr, _textvar_tqtarg, _textvar_tqmin, _textvar_tqmax, _textvar_tol, _textvar_mode,
        _textvar_screws, _textvar_after_s, _textvar_barcode, _textvar_freq, _textvar_dock,
        _textvar_substitute_units, _textvar_trigger_lvl, _textvar_trigger_mode, _textvar_trigger_delay,
        _textvar_trigger_speed;
    GuiWdg entry_descr{0}, entry_tqtarg{0}, entry_tqmin{0}, entry_tqmax{0}, entry_tol{0}, cbox_mode{0},
        entry_screws{0}, entry_after_s{0}, entry_barcode{0}, cbox_freq{0}, cbox_dock{0}, cbox_substitute_units{0},
        entry_trigger_lvl{0}, cbox_trigger_mode{0}, entry_trigger_delay{0}, entry_trigger_speed{0};
    std::unique_ptr<GuiSwitch> switch_clear_on, switch_lowpass_on, switch_auto_trigger;
    tk::Widget tqtarg_lbl_unit, tqmin_lbl_unit, tqmax_lbl_unit, trigger_lbl_unit;
    tk::Widget trig_container;

    // --- handlers (bound by the constructor; public so the design's names
    // stay visible, called by the toolkit) ---
    void _mode_selected_cb(const tk::Event& event);
    void _manage_lowpass_lock();
    void _new_prg_selected_cb(const tk::Event& event);
    void _init_dblocks();
    void _open_keyboard_popup(const tk::Event& event);
    void _open_copy_paste_popup();
    // Commits the form into the source, then copies it onto the target
    // (mode 1) or onto every other program (mode 2). Throws what the commit
    // throws; nothing is copied then.
    void _execute_program_copy(int source_program, int copy_mode, int target_program = 0);

    void _validate_float_input(tk::StringVar& textvar);
    void _validate_int_input(tk::StringVar& textvar);
    void _tq_limit_validation(const tk::Event& event);
    bool _tq_focusin_validation(const tk::Event& event);   // false: "break"
    bool _tq_focusout_validation(const tk::Event& event);
    void _delay_after_s_limit_validation(const tk::Event& event);
    bool _delay_after_s_focus_validation(const tk::Event& event);
    bool _trigger_lvl_focus_validation(const tk::Event& event);
    void _tol_screws_speed_limit_validation(const tk::Event& event);
    bool _tol_screws_speed_focus_validation(const tk::Event& event);
    void _tol_screws_after_s_open_numpad(const tk::Event& event);
    void _tq_open_numpad(const tk::Event& event);
    void _trigger_open_numpad(const tk::Event& event);

    std::unique_ptr<CopyPastePopup> copy_paste_popup;  // the copy dialog, while open

private:
    int _add_tqtarg(int row_ind);
    int _add_tqmin(int row_ind);
    int _add_tqmax(int row_ind);
    int _add_torque_row(int row_ind, GuiWdg& entry, tk::StringVar& var, int field_id, tk::Widget& unit_lbl,
                        std::optional<int> width);
    int _add_tolerance(int row_ind);
    // The frame of a row that starts with a switch and a caption and ends
    // with a unit label; the caller puts its editor in column 2.
    tk::Widget _switch_row(int row_ind, std::unique_ptr<GuiSwitch>& sw, int switch_id, const char* caption,
                           const char* unit);
    int _add_clear(int row_ind);
    int _add_lowpass(int row_ind);
    int _add_trigger(int row_ind);

    tk::Widget _caption(const tk::Widget& parent, const std::string& text) const;
    tk::Widget _entry(const tk::Widget& parent, tk::StringVar& var, std::optional<int> width) const;
    tk::Widget _combo(const tk::Widget& parent, tk::StringVar& var, const std::vector<std::string>& values,
                      const char* font, std::optional<int> width) const;
    void _trace(tk::StringVar& var, bool real);
    void _bind(const GuiWdg& w, const char* sequence, bool (GuiPrgs::*handler)(const tk::Event&));
    void _bind(const GuiWdg& w, const char* sequence, void (GuiPrgs::*handler)(const tk::Event&));
    void _bind_focus(const GuiWdg& w, bool (GuiPrgs::*handler)(const tk::Event&));
    bool _give_focus_back(const GuiWdg& w, std::function<bool()> still_invalid);
    int _display_unit() const;
    void _take_snapshot(int unit);
    bool _unchanged(int field_id, const std::string& text) const;
    bool _is(const tk::Event& e, const GuiWdg& w) const { return e.widget == w._wdg.path(); }

    Dialogs& _dialogs;
    // What the form showed at its last load, per field id: unchanged texts
    // keep the record's exact value on commit.
    struct Shown {
        std::string text;
        FieldValue raw;
    };
    std::map<int, Shown> _shown;
    int _shown_unit = Units_e::CNM;
    std::vector<tk::Command> _handles;  // bindings, traces and commands
};
