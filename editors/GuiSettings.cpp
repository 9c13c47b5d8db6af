/*
 * Builds the settings panel and keeps its widgets in step with one record, data_block. A record is
 * checked against fixed ranges before it reaches the widgets, because its numbers index the choice
 * lists. The way back gathers the widgets into a copy and replaces data_block only once that copy
 * is complete. A newly picked unit goes to a callback that may refuse it by throwing, and the
 * calibration figures are redrawn once it is accepted. The passcode entry has its own rules for
 * keys, focus and writes, which share one test for a complete code.
 */
#include "editors/GuiSettings.h"

#include <cmath>
#include <cstdint>

#include "editors/EditorErrors.h"
#include "editors/FieldRules.h"
#include "records/Latin1.h"
#include "records/NumFormat.h"
#include "records/PrgsData.h"
#include "tk/Call.h"
#include "tk/Interp.h"
#include "widgets/Styles.h"

namespace {

constexpr int DEFAULT_PADX = 2;
constexpr int DEFAULT_PADY = 2;
constexpr const char* DEFAULT_FONT = "Calibri 12";

// The unit keeps the passcode in an unsigned 32-bit field; the operator may
// use any value that fits, of any length, but only digits.
constexpr std::uint64_t PASSCODE_LAST = 4294967295ULL;

// Tests range and characters but not length, so an empty text passes and _passcode_complete adds
// the minimum of four digits. The limit is checked after each digit, so v is at most 4294967295
// before the next multiplication and cannot overflow 64 bits, however long the text. For
// "4294967296" v reaches 429496729, then 4294967296, and the text is refused. Leading zeros add
// nothing and are accepted.
bool passcode_digits(const std::string& t) {
    if (fieldrules::keep_number_chars(t, false) != t) return false;
    std::uint64_t v = 0;
    for (char c : t) {
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > PASSCODE_LAST) return false;
    }
    return true;
}

// Pads with zeros to the four digits that _passcode_complete demands, so a small stored number
// still counts as a complete code: 42 becomes "0042" and 0 becomes "0000". Longer numbers stay as
// they are.
std::string passcode_text(std::int64_t v) {
    std::string t = format_int(v);
    if (t.size() < 4) t.insert(0, 4 - t.size(), '0');
    return t;
}

// Cuts toward zero, as check_record does for its upper bound, so a value such as 2.9 that passes
// the check as 2 is also used as 2.
std::int64_t whole(const FieldValue& v) { return static_cast<std::int64_t>(std::trunc(value_to_real(v))); }

}  // namespace

GuiSettings::GuiSettings(const tk::Widget& root, Dialogs& dialogs, int col, int row) : _dialogs(dialogs) {
    define_shared_styles();
    container = tk::Widget::create(root, "ttk::frame", {"-style", "TFrame"});
    container.grid({"-column", col, "-row", row, "-sticky", "NEWS", "-padx", tk::Obj{0, 2 * DEFAULT_PADX}});
    container.columnconfigure(0, {"-weight", 1});
    container.columnconfigure(1, {"-weight", 1});
    lbl_title = tk::Widget::create(container, "ttk::label",
                                   {"-text", "SETTINGS", "-font", "Calibri 14", "-style", "TLabel", "-anchor",
                                    "center"});
    lbl_title.grid({"-column", 0, "-row", 0, "-columnspan", 2, "-sticky", "NEWS"});

    const SettingsData& ids = data_block;
    unit_values.assign(UNITS_AS_STRINGS.begin(), UNITS_AS_STRINGS.end());
    // The position of a text in these lists is the number stored in the record. Reordering entries
    // changes the meaning of saved records, and adding or removing one requires the matching upper
    // bound in check_record to change too.
    reset_values = {"OFF", "ON SCREW", "ON PROG"};
    barcode_values = {"OFF", "ON SN", "ON PROG"};
    language_values = {"ENGLISH", "ITALIAN", "GERMAN ", "SPANISH", "FRENCH", "PORTUGUESE"};
    // Row 0 holds the title, so the settings start at row 1. Each call takes the next row, which
    // makes the order of the calls the order on screen.
    int row_ind = 1;
    lbl_model = _add_fixed(container, row_ind++, "MODEL", ids.id_td_modelstring, _textvar_model);
    lbl_serial = _add_fixed(container, row_ind++, "SERIAL", ids.id_td_serial, _textvar_serialnum);
    lbl_cycles = _add_fixed(container, row_ind++, "CYCLES", ids.id_td_errcycles, _textvar_cycles);
    cbox_unit = _add_combo(container, row_ind++, "UNIT", ids.id_unit, _textvar_unit, unit_values);
    cbox_unit._wdg.call({"current", _current_unit});
    cbox_reset = _add_combo(container, row_ind++, "RESET", ids.id_resettype, _textvar_reset, reset_values);
    cbox_barcode = _add_combo(container, row_ind++, "BARCODE MODE", ids.id_barcode_mode, _textvar_barcode,
                              barcode_values);
    _add_passcode(container, row_ind++, "PASSCODE", _textvar_passcode);
    cbox_lang = _add_combo(container, row_ind++, "LANGUAGE", ids.id_language, _textvar_lang, language_values);
    switch_tqmode = _add_switch(container, row_ind++, "TARGET MODE", ids.id_tqmode);
    switch_showstats = _add_switch(container, row_ind++, "SHOW STATS", ids.id_showstats);
    switch_blockonusbmissing = _add_switch(container, row_ind++, "BLOCK ON USB MISSING", ids.id_blockonusbmissing);
    switch_dockenable_on = _add_switch(container, row_ind++, "TAVRIN ENABLE", ids.id_dockenable_on);
    _add_fatc(row_ind++);
    // The title row gets no weight, so spare height is shared among the setting rows only.
    for (int r = 1; r < row_ind; ++r) container.rowconfigure(r, {"-weight", 1});

    // The widgets must all exist before this call, since it writes to every switch. Reading them
    // straight back leaves data_block holding the values as the widgets express them, for example
    // a unit of 2.9 as 2. Either call can throw, and the constructor then fails.
    from_datablock_to_wdgs();
    from_wdgs_to_datablock();
    // Tk raises this event when the user picks from the list, not when the program sets the text,
    // so loading a record does not run the unit callback.
    _handles.push_back(tk::bind(cbox_unit._wdg, "<<ComboboxSelected>>",
                                [this](const tk::Event& e) { _selected_unit_callback(e); }));
}

GuiSettings::~GuiSettings() {
    // The pad holds a pointer to _textvar_passcode, so it goes first, while that variable still
    // exists, and it goes even if the interpreter is already gone.
    popup.reset();
    if (!tk::Interp::exists()) return;
    // An exception leaving a destructor would end the program, so a failure to destroy the frame
    // is swallowed.
    try {
        container.destroy();
    } catch (const std::exception&) {
    }
}

// A null font selects DEFAULT_FONT and equal padding above and below. With a font of its own, the
// caption gets padding below only.
tk::Widget GuiSettings::_caption(const tk::Widget& parent, int row_ind, const std::string& text,
                                 const char* font) const {
    tk::Widget lbl = tk::Widget::create(parent, "ttk::label",
                                        {"-text", text, "-style", "TLabel", "-anchor", "center", "-borderwidth", 0,
                                         "-font", font ? font : DEFAULT_FONT});
    lbl.grid({"-column", 0, "-row", row_ind, "-sticky", "NEWS", "-padx", tk::Obj{0, DEFAULT_PADX}, "-pady",
              font ? tk::Obj{0, DEFAULT_PADY} : tk::Obj(DEFAULT_PADY)});
    return lbl;
}

// The label follows stringvar through Tk, so later updates write the variable and never touch the
// widget. The variable must therefore live as long as the label.
GuiWdg GuiSettings::_add_fixed(const tk::Widget& container, int row_ind, const std::string& lbl_text, int data_id,
                               tk::StringVar& stringvar) {
    _caption(container, row_ind, lbl_text);
    tk::Widget value = tk::Widget::create(container, "ttk::label",
                                          {"-background", "white", "-foreground", "black", "-borderwidth", 0,
                                           "-relief", "solid", "-takefocus", 0, "-font", DEFAULT_FONT, "-anchor",
                                           "center", "-textvariable", stringvar});
    value.grid({"-column", 1, "-row", row_ind, "-sticky", "NEWS", "-padx", 0, "-pady", DEFAULT_PADY});
    return GuiWdg(data_id, value);
}

// The readonly state limits the user to the listed values, but the program can still write other
// text to the variable. from_wdgs_to_datablock therefore looks the text up again instead of
// trusting it.
GuiWdg GuiSettings::_add_combo(const tk::Widget& container, int row_ind, const std::string& lbl_text, int data_id,
                               tk::StringVar& stringvar, const std::vector<std::string>& values) {
    _caption(container, row_ind, lbl_text);
    tk::Widget cbox = tk::Widget::create(container, "ttk::combobox",
                                         {"-textvariable", stringvar, "-values", tk::Obj(values), "-font",
                                          DEFAULT_FONT, "-justify", "center", "-state", "readonly"});
    cbox.grid({"-column", 1, "-row", row_ind, "-sticky", "NEWS", "-padx", 0, "-pady", DEFAULT_PADY});
    return GuiWdg(data_id, cbox);
}

std::unique_ptr<GuiSwitch> GuiSettings::_add_switch(const tk::Widget& container, int row_ind,
                                                    const std::string& lbl_text, int data_id) {
    _caption(container, row_ind, lbl_text);
    auto sw = std::make_unique<GuiSwitch>(data_id, container);
    sw->_wdg.grid({"-column", 1, "-row", row_ind, "-sticky", "NEWS", "-padx", 0, "-pady", DEFAULT_PADY});
    return sw;
}

void GuiSettings::_add_passcode(const tk::Widget& container, int row_ind, const std::string& lbl_text,
                                tk::StringVar& stringvar) {
    _caption(container, row_ind, lbl_text, "Calibri 11");
    tk::Widget this_container = tk::Widget::create(container, "ttk::frame", {"-style", "TFrame"});
    this_container.grid({"-column", 1, "-row", row_ind, "-sticky", "NEWS", "-padx", 0, "-pady", DEFAULT_PADY});
    // Only the entry's column has weight, so the switch keeps its natural width and the entry
    // takes the rest.
    this_container.columnconfigure(1, {"-weight", 1});
    this_container.rowconfigure(0, {"-weight", 1});
    switch_passcode = std::make_unique<GuiSwitch>(data_block.id_passcode_on, this_container);
    switch_passcode->_wdg.grid({"-column", 0, "-row", 0, "-sticky", "NEWS", "-padx", 0, "-pady", DEFAULT_PADY});
    tk::Widget entry = tk::Widget::create(this_container, "ttk::entry",
                                          {"-textvariable", stringvar, "-width", 4, "-justify", "center", "-font",
                                           DEFAULT_FONT});
    entry.grid({"-column", 1, "-row", 0, "-sticky", "NEWS", "-padx", 0, "-pady", DEFAULT_PADY});
    entry_passcode = GuiWdg(data_block.id_passcode, entry);
    // Insertions (typing, pasting, middle-click) go through the entry's
    // validation; writes by the pad or the program through the trace.
    _handles.push_back(fieldrules::limit_entry(entry, passcode_digits));
    // Filters characters only: "12a4" becomes "124", while a short or too large number stays for
    // _passcode_complete to judge. The variable is written back only when something was removed,
    // so a clean text causes no further write.
    stringvar.on_write([&stringvar] {
        const std::string t = stringvar.get();
        const std::string kept = fieldrules::keep_number_chars(t, false);
        if (kept != t) stringvar.set(kept);
    });
    _handles.push_back(tk::bind_break(entry, "<KeyPress>", [this](const tk::Event& e) { return _passcode_key_validation(e); }));
    // Both events share one handler, which tells them apart by the event type.
    for (const char* seq : {"<FocusIn>", "<FocusOut>"})
        _handles.push_back(tk::bind_break(entry, seq, [this](const tk::Event& e) { return _passcode_focus_validation(e); }));
    _handles.push_back(tk::bind(entry, "<Double-Button>", [this](const tk::Event& e) { _passcode_open_numpad(e); }));
}

void GuiSettings::_add_fatc(int row_ind) {
    fatc_container = tk::Widget::create(container, "ttk::labelframe", {"-text", "FATC", "-style", "TLabelframe"});
    fatc_container.grid({"-column", 0, "-row", row_ind, "-columnspan", 2, "-sticky", "NEWS", "-pady",
                         5 * DEFAULT_PADY});
    for (int c = 0; c < 4; ++c) fatc_container.columnconfigure(c, {"-weight", 1});
    const char* captions[] = {"FATC A:", "FATC B:", "FATC C:"};
    const tk::Obj pady{2, 5};
    for (std::size_t i = 0; i < 3; ++i) {
        const int r = static_cast<int>(i);
        fatc_container.rowconfigure(r, {"-weight", 1});
        auto cap = tk::Widget::create(fatc_container, "ttk::label",
                                      {"-text", captions[i], "-background", "slategray", "-font", DEFAULT_FONT,
                                       "-anchor", "center"});
        cap.grid({"-column", 0, "-row", r, "-sticky", "NEWS", "-padx", tk::Obj{10, 2}, "-pady", pady});
        auto cell = [&](tk::StringVar& var) {
            return tk::Widget::create(fatc_container, "ttk::label",
                                      {"-textvariable", var, "-background", "white", "-foreground", "black",
                                       "-borderwidth", 0, "-relief", "solid", "-font", DEFAULT_FONT, "-anchor",
                                       "center"});
        };
        lbls_fatc_adc[i] = cell(_textvars_fatc_adc[i]);
        lbls_fatc_adc[i].grid({"-column", 1, "-row", r, "-sticky", "NEWS", "-padx", tk::Obj{2, 10}, "-pady", pady});
        lbls_fatc_tq[i] = cell(_textvars_fatc_tq[i]);
        lbls_fatc_tq[i].grid({"-column", 2, "-row", r, "-sticky", "NEWS", "-padx", tk::Obj{0, 10}, "-pady", pady});
        // Bound to the same variable as the unit combobox, so the three unit labels change with
        // the selection and also go back when a refused unit is restored.
        lbls_fatc_unit[i] = tk::Widget::create(fatc_container, "ttk::label",
                                               {"-textvariable", _textvar_unit, "-background", "slategrey",
                                                "-foreground", "white", "-font", DEFAULT_FONT, "-anchor", "center",
                                                "-width", 9});
        lbls_fatc_unit[i].grid({"-column", 3, "-row", r, "-sticky", "NEWS", "-padx", tk::Obj{0, 10}, "-pady", pady});
    }
}

// --- record transfer ---

std::string GuiSettings::check_record(const SettingsData& rec) {
    const SettingsData& ids = rec;
    const struct {
        int id;
        const char* name;
        // Largest value allowed, included in the range. For the choice fields it is the last list
        // position: RESET has three texts, so 2, and LANGUAGE has six, so 5.
        std::int64_t last;
    } ranges[] = {{ids.id_td_errcycles, "CYCLES", 4294967295LL},
                  {ids.id_unit, "UNIT", 4},
                  {ids.id_resettype, "RESET", 2},
                  {ids.id_barcode_mode, "BARCODE MODE", 2},
                  {ids.id_passcode, "PASSCODE", 4294967295LL},
                  {ids.id_language, "LANGUAGE", 5},
                  {ids.id_td_fatc_Tq_0, "FATC A", 4294967295LL},
                  {ids.id_td_fatc_Tq_1, "FATC B", 4294967295LL},
                  {ids.id_td_fatc_Tq_2, "FATC C", 4294967295LL},
                  {ids.id_td_fatc_AD_0, "FATC A", 4294967295LL},
                  {ids.id_td_fatc_AD_1, "FATC B", 4294967295LL},
                  {ids.id_td_fatc_AD_2, "FATC C", 4294967295LL}};
    for (const auto& r : ranges) {
        std::optional<double> v = fieldrules::finite_number(rec.get_datafield_value(r.id));
        if (!v) return std::string(r.name) + " holds no number.";
        // The lower bound tests the raw value and the upper bound the truncated one. For UNIT,
        // -0.5 is refused, 4.7 passes as 4, and 5.0 is refused.
        if (*v < 0 || std::trunc(*v) > static_cast<double>(r.last)) {
            // The passcode is its owner's: no message ever carries it.
            const std::string shown = r.id == ids.id_passcode ? "" : " " + format_fixed(std::trunc(*v), 0);
            return std::string(r.name) + shown + " is outside 0 to " + std::to_string(r.last) + ".";
        }
    }
    return {};
}

// The check comes before the first widget is written, so a refused record leaves the panel showing
// what it showed before. Throws RecordRefused in that case.
void GuiSettings::from_datablock_to_wdgs() {
    const SettingsData& rec = data_block;
    if (std::string why = check_record(rec); !why.empty()) throw RecordRefused("Settings: " + why);
    switch_passcode->force_switch(rec.get_datafield_bool(rec.id_passcode_on));
    switch_tqmode->force_switch(rec.get_datafield_bool(rec.id_tqmode));
    switch_showstats->force_switch(rec.get_datafield_bool(rec.id_showstats));
    switch_blockonusbmissing->force_switch(rec.get_datafield_bool(rec.id_blockonusbmissing));
    switch_dockenable_on->force_switch(rec.get_datafield_bool(rec.id_dockenable_on));
    // Must be set before show_tool_fields, which converts the torque figures into _current_unit.
    _current_unit = static_cast<int>(whole(rec.get_datafield_value(rec.id_unit)));
    _textvar_unit.set(unit_values[static_cast<std::size_t>(_current_unit)]);
    _textvar_reset.set(reset_values[static_cast<std::size_t>(whole(rec.get_datafield_value(rec.id_resettype)))]);
    _textvar_barcode.set(barcode_values[static_cast<std::size_t>(whole(rec.get_datafield_value(rec.id_barcode_mode)))]);
    _textvar_passcode.set(passcode_text(whole(rec.get_datafield_value(rec.id_passcode))));
    _textvar_lang.set(language_values[static_cast<std::size_t>(whole(rec.get_datafield_value(rec.id_language)))]);
    show_tool_fields();
}

// Refreshes only the fields the user cannot edit, so it can run without disturbing choices not yet
// read back. It does no range check and uses _current_unit, not the unit stored in the record.
void GuiSettings::show_tool_fields() {
    const SettingsData& rec = data_block;
    // The record keeps these texts as Latin-1 bytes. from_wdgs_to_datablock makes the opposite
    // conversion.
    _textvar_model.set_latin1(rec.get_datafield_text(rec.id_td_modelstring));
    _textvar_serialnum.set_latin1(rec.get_datafield_text(rec.id_td_serial));
    _textvar_cycles.set(format_int(whole(rec.get_datafield_value(rec.id_td_errcycles))));
    _show_calibration(_current_unit);
}

// The record keeps torque in CNM, and each display is computed from there, never from the text on
// screen. Since these labels are not read back either, switching units repeatedly adds no rounding
// error. The ADC figures have no unit and are shown unconverted.
void GuiSettings::_show_calibration(int unit) {
    const SettingsData& rec = data_block;
    const int tq[] = {rec.id_td_fatc_Tq_0, rec.id_td_fatc_Tq_1, rec.id_td_fatc_Tq_2};
    const int ad[] = {rec.id_td_fatc_AD_0, rec.id_td_fatc_AD_1, rec.id_td_fatc_AD_2};
    for (std::size_t i = 0; i < 3; ++i) {
        double v = rec.get_datafield_real(tq[i], true);
        if (unit != Units_e::CNM) v = convert_from_to(Units_e::CNM, unit, v, static_cast<double>(DEFAULT_TQ_MULT));
        _textvars_fatc_tq[i].set(format_real(v));
        _textvars_fatc_adc[i].set(value_to_text(rec.get_datafield_value(ad[i])));
    }
}

void GuiSettings::from_wdgs_to_datablock() {
    // All changes go into a copy. If any field throws FieldError, data_block keeps its old
    // contents as a whole instead of a mix of old and new values.
    SettingsData rec = data_block;
    rec.set_datafield_value(rec.id_passcode_on, switch_passcode->isOn);
    rec.set_datafield_value(rec.id_tqmode, switch_tqmode->isOn);
    rec.set_datafield_value(rec.id_showstats, switch_showstats->isOn);
    rec.set_datafield_value(rec.id_blockonusbmissing, switch_blockonusbmissing->isOn);
    rec.set_datafield_value(rec.id_dockenable_on, switch_dockenable_on->isOn);
    auto latin1 = [](const tk::StringVar& var, const char* name) {
        std::optional<std::string> bytes = utf8_to_latin1(var.get());
        if (!bytes) throw FieldError(name, "holds a character that the unit cannot show");
        return *bytes;
    };
    rec.set_datafield_value(rec.id_td_modelstring, latin1(_textvar_model, "MODEL"));
    rec.set_datafield_value(rec.id_td_serial, latin1(_textvar_serialnum, "SERIAL"));
    std::optional<std::int64_t> cycles = parse_int(_textvar_cycles.get());
    if (!cycles || *cycles < 0) throw FieldError("CYCLES", "is not a whole number");
    rec.set_datafield_value(rec.id_td_errcycles, *cycles);
    // Turns the displayed text back into its list position, which is what the record stores: "ON
    // PROG" in the reset list gives 2.
    auto choice = [](const std::vector<std::string>& values, const tk::StringVar& var, const char* name) {
        std::optional<int> pos = fieldrules::position_of(values, var.get());
        if (!pos) throw FieldError(name, "\"" + var.get() + "\" is not one of its choices");
        return static_cast<std::int64_t>(*pos);
    };
    rec.set_datafield_value(rec.id_unit, choice(unit_values, _textvar_unit, "UNIT"));
    rec.set_datafield_value(rec.id_resettype, choice(reset_values, _textvar_reset, "RESET"));
    rec.set_datafield_value(rec.id_barcode_mode, choice(barcode_values, _textvar_barcode, "BARCODE MODE"));
    if (!_passcode_complete()) throw FieldError("PASSCODE", "must be a number of at least four digits");
    // The optional can be dereferenced because the test above has just ensured at least four
    // digits within range. Leading zeros are not stored, so "000042" comes back from passcode_text
    // as "0042".
    rec.set_datafield_value(rec.id_passcode, *parse_int(_textvar_passcode.get()));
    rec.set_datafield_value(rec.id_language, choice(language_values, _textvar_lang, "LANGUAGE"));
    data_block = std::move(rec);
}

// Checks before replacing data_block, so a refused record changes neither the data nor the
// widgets. An accepted one overwrites any widget edits not yet read back.
void GuiSettings::adopt_settings(SettingsData rec) {
    if (std::string why = check_record(rec); !why.empty()) throw RecordRefused("Settings: " + why);
    data_block = std::move(rec);
    from_datablock_to_wdgs();
}

// Reads the record, not _current_unit. While the unit callback runs, the new unit has not been
// stored yet, so this still gives the old one.
int GuiSettings::get_current_unit() const {
    return static_cast<int>(value_to_int(data_block.get_datafield_value(data_block.id_unit)));
}

// An empty callback is ignored and the one already set stays, so passing an empty one does not
// remove it.
void GuiSettings::set_unit_selection_cb(UnitSelectionCb cb) {
    if (cb) _unit_sel_cb = std::move(cb);
}

// The combobox has already changed the text when this runs, while the record and _current_unit
// still hold the old unit. Going from position 0 to 3, the callback receives (0, 3). If it throws,
// the text returns to entry 0, the user sees the reason, and neither the record nor _current_unit
// changes. Only after it returns is unit 3 stored and the calibration redrawn.
void GuiSettings::_selected_unit_callback(const tk::Event&) {
    std::optional<int> pos = fieldrules::position_of(unit_values, _textvar_unit.get());
    if (!pos) return;
    _just_selected_unit = *pos;
    if (_unit_sel_cb) {
        try {
            _unit_sel_cb(_current_unit, _just_selected_unit);
        } catch (const std::exception& e) {
            _textvar_unit.set(unit_values[static_cast<std::size_t>(_current_unit)]);
            _dialogs.show_error("Unit", "The display unit stays " + unit_values[static_cast<std::size_t>(_current_unit)] +
                                            ".\n" + e.what(),
                                container.path());
            return;
        }
    }
    data_block.set_datafield_value(data_block.id_unit, static_cast<std::int64_t>(_just_selected_unit));
    _current_unit = _just_selected_unit;
    _show_calibration(_current_unit);
}

// --- passcode rules ---

bool GuiSettings::_passcode_complete() const {
    const std::string t = _textvar_passcode.get();
    return t.size() >= 4 && passcode_digits(t);
}

// Passes the test as a function rather than a result, so the passcode can be judged as it stands
// at the time of the call, not as it was earlier.
bool GuiSettings::_hold_passcode_focus() {
    return fieldrules::give_focus_back(entry_passcode._wdg, [this] { return !_passcode_complete(); });
}

// Returns true to let the key through and false to stop it. Digits and the listed editing keys
// pass. Tab and Return would leave the field, so they pass only with a complete passcode: with
// "123" the focus is held and the key is dropped.
bool GuiSettings::_passcode_key_validation(const tk::Event& event) {
    static const char* const passing[] = {"BackSpace", "Delete", "Return", "Tab", "Left", "Right", "Home", "End"};
    const bool digit = event.ch.size() == 1 && event.ch[0] >= '0' && event.ch[0] <= '9';
    bool passes = digit;
    for (const char* k : passing) passes = passes || event.keysym == k;
    if (!passes) return false;
    if (event.keysym == "Tab" || event.keysym == "Return") {
        if (!_passcode_complete()) {
            _hold_passcode_focus();
            return false;
        }
    }
    return true;
}

bool GuiSettings::_passcode_focus_validation(const tk::Event& event) {
    // The type may arrive as a name or as 9, the X event number for FocusIn.
    const bool focus_in = event.type == "FocusIn" || event.type == "9";
    if (_passcode_complete()) {
        fieldrules::release_focus(entry_passcode._wdg);
        return true;
    }
    if (focus_in) return true;
    // Result is inverted: when the focus was held, false stops the event. Entering the field was
    // let through above, since an incomplete code must be reachable to be corrected.
    return !_hold_passcode_focus();
}

void GuiSettings::_passcode_open_numpad(const tk::Event&) {
    // The pad writes straight into _textvar_passcode, so its input passes through the write trace,
    // not the key handler.
    auto pad = std::make_unique<GuiNumpad>(&_textvar_passcode, false, PadLimit(9999), PadLimit(0),
                                           GuiNumpad::ConfirmCb{}, tk::Event{},
                                           fieldrules::pad_x(entry_passcode._wdg), fieldrules::pad_y(entry_passcode._wdg, 0));
    pad->open();
    // Stored only after open succeeds, so if that throws, the new pad is destroyed and popup keeps
    // what it had. On success any earlier pad is destroyed here.
    popup = std::move(pad);
}
