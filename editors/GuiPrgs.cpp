/*
 * Builds the program form and ties its widgets to record fields. The constructor creates the data
 * blocks, then the header with the program selector, the parameter rows from top to bottom and the
 * trigger box, and last fills the form for program 1. Parameter widgets carry a field id taken
 * from data_blocks[0]; their addresses go into wdgs and the commands behind their events into
 * _handles. The row helpers take a grid row and return the next free one, so the order of the
 * calls decides where a row lands.
 */
#include "editors/GuiPrgs.h"
#include "editors/PrgsLists.h"

#include "editors/CopyPastePopup.h"
#include "editors/FieldRules.h"
#include "tk/Call.h"
#include "tk/Interp.h"
#include "widgets/Styles.h"

namespace {

constexpr int DEFAULT_PADX = 2;
constexpr int DEFAULT_PADY = 2;
constexpr const char* DEFAULT_FONT = "Calibri 12";
constexpr int UNIT_LABEL_WIDTH = 10;  // characters: the widest unit name and "%" alike

// OFF takes position 0, which moves each unit one place down: the unit at index 0 of
// UNITS_AS_STRINGS is at index 1 here.
std::vector<std::string> substitute_units() {
    std::vector<std::string> v = {"OFF"};
    for (auto u : UNITS_AS_STRINGS) v.emplace_back(u);
    return v;
}

// Tk's grid reads a two-element list as separate padding for the left and right side, or for top
// and bottom.
tk::Obj pad_pair(int a, int b) { return tk::Obj{a, b}; }

}  // namespace

// Filled during static initialisation. An initialiser in another source file must not read it,
// because the order between files is not fixed.
const std::vector<std::string> SUBSTITUTE_UNITS_AS_STRINGS = substitute_units();

GuiPrgs::GuiPrgs(const tk::Widget& root, Dialogs& dialogs, int col, int row) : root(root), _dialogs(dialogs) {
    // The rows below read their field ids from data_blocks[0], so the blocks have to exist before
    // the first row is built.
    _init_dblocks();
    define_shared_styles();

    container = tk::Widget::create(root, "ttk::frame", {"-style", "Prg.TFrame"});
    container.grid({"-column", col, "-row", row, "-rowspan", 2, "-sticky", "NEWS", "-padx", pad_pair(0, 30)});
    container.columnconfigure(0, {"-weight", 1});

    pr_container = tk::Widget::create(container, "ttk::frame", {"-style", "Title.TFrame"});
    pr_container.grid({"-column", 0, "-row", 0, "-sticky", "NEWS", "-padx", pad_pair(0, DEFAULT_PADX)});
    for (int c = 0; c < 3; ++c) pr_container.columnconfigure(c, {"-weight", 1});
    lbl_pr = tk::Widget::create(pr_container, "ttk::label",
                                {"-text", "PROGRAM", "-font", "Calibri 14", "-style", "TLabel"});
    lbl_pr.grid({"-column", 0, "-row", 0, "-sticky", "E", "-padx", DEFAULT_PADX});
    std::vector<std::string> numbers;
    // Number n stands for data_blocks[n - 1], so PRGS_NUM must not exceed the CVARS_PRGS_NUM
    // blocks that _init_dblocks creates.
    for (int i = 1; i <= PRGS_NUM; ++i) numbers.push_back(std::to_string(i));
    cbox_pr = tk::Widget::create(pr_container, "ttk::combobox",
                                 {"-textvariable", _textvar_pr, "-state", "readonly", "-justify", "center",
                                  "-width", 5, "-font", DEFAULT_FONT, "-values", tk::Obj(numbers)});
    // The selector belongs to no record field. It gets a temporary wrapper with id 0 just to pass
    // through _bind, and it is not added to wdgs.
    _bind(GuiWdg(0, cbox_pr), "<<ComboboxSelected>>", &GuiPrgs::_new_prg_selected_cb);
    // Tk raises <<ComboboxSelected>> for a choice made by the user, not for this call, so the
    // selection handler does not run while the form is half built.
    cbox_pr.call({"set", "1"});
    cbox_pr.grid({"-column", 1, "-row", 0, "-padx", DEFAULT_PADX, "-sticky", "W"});
    // _handles.back() means this command only until the next one is added, so the button has to be
    // created before any further binding.
    _handles.emplace_back([this] { _open_copy_paste_popup(); });
    btn_copy_paste = tk::Widget::create(pr_container, "ttk::button",
                                        {"-text", "\u29C9", "-command", _handles.back(), "-width", 4});
    btn_copy_paste.grid({"-column", 2, "-row", 0, "-sticky", "W"});

    wdg_container = tk::Widget::create(container, "ttk::frame", {"-style", "Wdg.TFrame"});
    wdg_container.grid({"-column", 0, "-row", 1, "-sticky", "NEWS"});
    wdg_container.columnconfigure(0, {"-weight", 1});
    wdg_container.columnconfigure(1, {"-weight", 1});
    container.rowconfigure(1, {"-weight", 1});

    // The position in this list is the grid row, and the widgets in column 1 are placed
    // separately. Adding or moving a caption therefore needs the same change in the order of the
    // row code below: SCREWS is entry 6, and entry_screws lands in row 6.
    lbls_strings = {"DESCRIPTION", "TORQUE TARGET", "TORQUE MIN", "TORQUE MAX", "TOLERANCE",
                    "MODE", "SCREWS", "CLEAR", "BARCODE", "LOW PASS",
                    "DOCK", "SUBSTITUTE UNITS", "AUTO-TRIGGER"};
    for (int i = 0; i < static_cast<int>(lbls_strings.size()); ++i) {
        _caption(wdg_container, lbls_strings[static_cast<std::size_t>(i)])
            .grid({"-column", 0, "-row", i, "-sticky", "NEWS", "-padx", pad_pair(0, DEFAULT_PADX), "-pady",
                   DEFAULT_PADY});
        wdg_container.rowconfigure(i, {"-weight", 1});
    }
    // The 13 captions fill rows 0 to 12; row 13 is where the trigger box ends up.
    wdg_container.rowconfigure(13, {"-weight", 1});

    const PrgsData& ids = data_blocks[0];
    int row_ind = 0;
    entry_descr = GuiWdg(ids.id_descr, _entry(wdg_container, _textvar_descr, 10));
    entry_descr._wdg.grid({"-column", 1, "-row", row_ind, "-sticky", "NEWS", "-pady", DEFAULT_PADY, "-padx",
                           pad_pair(0, DEFAULT_PADX)});
    _bind(entry_descr, "<Double-Button-1>", &GuiPrgs::_open_keyboard_popup);
    // The limit counts Latin-1 characters, not UTF-8 bytes, so an umlaut uses one of the 31
    // places. The command is kept in _handles because the validation ends when it is destroyed.
    _handles.push_back(fieldrules::limit_entry(
        entry_descr._wdg, [](const std::string& t) { return fieldrules::fits_latin1(t, 31); }));
    // wdgs points at members of this object, so the object has to stay at its address for as long
    // as the list is used.
    wdgs.push_back(&entry_descr);
    row_ind = _add_tqtarg(row_ind + 1);
    row_ind = _add_tqmin(row_ind);
    row_ind = _add_tqmax(row_ind);
    row_ind = _add_tolerance(row_ind);

    cbox_mode = GuiWdg(ids.id_mode, _combo(wdg_container, _textvar_mode, MODE_VALUES, DEFAULT_FONT, {}));
    cbox_mode._wdg.grid({"-column", 1, "-row", row_ind, "-sticky", "NEWS", "-pady", DEFAULT_PADY});
    _textvar_mode.set("PEAK");
    // The box is read-only and needs no text check, but a new mode has an effect of its own, hence
    // the selection handler that the dock and substitute unit boxes do without.
    _bind(cbox_mode, "<<ComboboxSelected>>", &GuiPrgs::_mode_selected_cb);
    wdgs.push_back(&cbox_mode);
    ++row_ind;

    _trace(_textvar_screws, false);
    entry_screws = GuiWdg(ids.id_screws, _entry(wdg_container, _textvar_screws, {}));
    _textvar_screws.set("10");
    entry_screws._wdg.grid({"-column", 1, "-row", row_ind, "-sticky", "NEWS", "-pady", DEFAULT_PADY});
    _bind_focus(entry_screws, &GuiPrgs::_tol_screws_speed_focus_validation);
    // Without a button number Tk matches a double click of any mouse button, while the
    // <Double-Button-1> of the text fields asks for the left one.
    _bind(entry_screws, "<Double-Button>", &GuiPrgs::_tol_screws_after_s_open_numpad);
    wdgs.push_back(&entry_screws);
    row_ind = _add_clear(row_ind + 1);

    entry_barcode = GuiWdg(ids.id_barcode, _entry(wdg_container, _textvar_barcode, {}));
    entry_barcode._wdg.grid({"-column", 1, "-row", row_ind, "-sticky", "NEWS", "-pady", DEFAULT_PADY});
    _bind(entry_barcode, "<Double-Button-1>", &GuiPrgs::_open_keyboard_popup);
    _handles.push_back(fieldrules::limit_entry(
        entry_barcode._wdg, [](const std::string& t) { return fieldrules::fits_latin1(t, 16); }));
    wdgs.push_back(&entry_barcode);
    row_ind = _add_lowpass(row_ind + 1);

    cbox_dock = GuiWdg(ids.id_dock, _combo(wdg_container, _textvar_dock, DOCK_VALUES, DEFAULT_FONT, {}));
    cbox_dock._wdg.grid({"-column", 1, "-row", row_ind, "-sticky", "NEWS", "-pady", DEFAULT_PADY});
    _textvar_dock.set("1");
    wdgs.push_back(&cbox_dock);
    ++row_ind;

    cbox_substitute_units = GuiWdg(ids.id_substitute_units, _combo(wdg_container, _textvar_substitute_units,
                                                                   SUBSTITUTE_UNITS_AS_STRINGS, DEFAULT_FONT, {}));
    cbox_substitute_units._wdg.grid({"-column", 1, "-row", row_ind, "-sticky", "NEWS", "-pady", DEFAULT_PADY});
    _textvar_substitute_units.set("OFF");
    wdgs.push_back(&cbox_substitute_units);
    ++row_ind;

    // The member owns the switch and wdgs only borrows the raw pointer. Replacing the switch later
    // would leave a dangling entry in the list.
    switch_auto_trigger = std::make_unique<GuiSwitch>(ids.id_auto_trigger, wdg_container, "OFF");
    switch_auto_trigger->_wdg.grid({"-column", 1, "-row", row_ind, "-sticky", "NEWS", "-pady", DEFAULT_PADY});
    wdgs.push_back(switch_auto_trigger.get());
    ++row_ind;

    _add_trigger(row_ind);

    // This runs last because it needs the finished widgets. The selector's text "1" gives
    // _prg_curr 1 and block index 0, and CNM is the same unit that _display_unit falls back to
    // while no unit function is set.
    _prg_curr = std::stoi(_textvar_pr.get());
    from_datablock_to_wdgs(_prg_curr - 1, Units_e::CNM);
}

// The popups go first, since the copy popup holds a reference to this editor. Without an
// interpreter there are no widgets left to destroy, and an exception is swallowed because one
// leaving a destructor would end the program. Destroying the container takes its child widgets
// along.
GuiPrgs::~GuiPrgs() {
    copy_paste_popup.reset();
    popup.reset();
    if (!tk::Interp::exists()) return;
    try {
        container.destroy();
    } catch (const std::exception&) {
    }
}

// Appends default records, so a second call would lengthen the list instead of resetting it.
void GuiPrgs::_init_dblocks() {
    for (int i = 0; i < CVARS_PRGS_NUM; ++i) data_blocks.emplace_back();
}

void GuiPrgs::set_get_unit_function(std::function<int()> cb) { _get_unit_function = std::move(cb); }

// Asks anew at each call and keeps no copy, which lets load_configuration swap the function for a
// moment. An empty function means CNM.
int GuiPrgs::_display_unit() const { return _get_unit_function ? _get_unit_function() : Units_e::CNM; }

// Moves the three torque labels and the trigger label from _textvar_lblunit to the given variable.
// After that, writing _textvar_lblunit no longer changes them, and the caller has to keep var
// alive while the labels show it.
void GuiPrgs::show_unit_labels(const tk::StringVar& var) {
    for (const tk::Widget& l : {tqtarg_lbl_unit, tqmin_lbl_unit, tqmax_lbl_unit, trigger_lbl_unit})
        l.configure({"-textvariable", var});
}

// --- building blocks ---

tk::Widget GuiPrgs::_caption(const tk::Widget& parent, const std::string& text) const {
    return tk::Widget::create(parent, "ttk::label",
                              {"-text", text, "-font", DEFAULT_FONT, "-style", "TLabel", "-anchor", "center",
                               "-borderwidth", 0});
}

// Without a width the option is not passed at all, so ttk's default applies and the grid's
// stretching does the rest.
tk::Widget GuiPrgs::_entry(const tk::Widget& parent, tk::StringVar& var, std::optional<int> width) const {
    tk::Widget e = tk::Widget::create(parent, "ttk::entry",
                                      {"-textvariable", var, "-font", DEFAULT_FONT, "-justify", "center"});
    if (width) e.configure({"-width", *width});
    return e;
}

// Read-only stops typing but not choosing from the list, and code can still set any text through
// var.
tk::Widget GuiPrgs::_combo(const tk::Widget& parent, tk::StringVar& var, const std::vector<std::string>& values,
                           const char* font, std::optional<int> width) const {
    tk::Widget c = tk::Widget::create(parent, "ttk::combobox",
                                      {"-textvariable", var, "-values", tk::Obj(values), "-font", font, "-justify",
                                       "center", "-state", "readonly"});
    if (width) c.configure({"-width", *width});
    return c;
}

// Picks the check for real or whole numbers. The callback keeps a reference to var, so var has to
// be a member such as _textvar_tol and not a local variable.
void GuiPrgs::_trace(tk::StringVar& var, bool real) {
    if (real)
        var.on_write([this, &var] { _validate_float_input(var); });
    else
        var.on_write([this, &var] { _validate_int_input(var); });
}

// The handler's return type selects the overload: a bool handler is bound through tk::bind_break,
// a void one through tk::bind. Changing a handler's return type therefore changes how its event is
// bound without any change at the call. The command captures this and is stored in _handles, which
// keeps the binding usable after the call.
void GuiPrgs::_bind(const GuiWdg& w, const char* sequence, bool (GuiPrgs::*handler)(const tk::Event&)) {
    _handles.push_back(tk::bind_break(w._wdg, sequence, [this, handler](const tk::Event& e) { return (this->*handler)(e); }));
}

void GuiPrgs::_bind(const GuiWdg& w, const char* sequence, void (GuiPrgs::*handler)(const tk::Event&)) {
    _handles.push_back(tk::bind(w._wdg, sequence, [this, handler](const tk::Event& e) { (this->*handler)(e); }));
}

// The same handler runs when the field gains and when it loses the focus, and has the event to
// tell the two apart. The torque rows bind two different handlers instead.
void GuiPrgs::_bind_focus(const GuiWdg& w, bool (GuiPrgs::*handler)(const tk::Event&)) {
    _bind(w, "<FocusIn>", handler);
    _bind(w, "<FocusOut>", handler);
}

// --- rows ---

int GuiPrgs::_add_tqtarg(int row_ind) {
    return _add_torque_row(row_ind, entry_tqtarg, _textvar_tqtarg, data_blocks[0].id_tqtarg, tqtarg_lbl_unit, 6);
}
int GuiPrgs::_add_tqmin(int row_ind) {
    return _add_torque_row(row_ind, entry_tqmin, _textvar_tqmin, data_blocks[0].id_tqmin, tqmin_lbl_unit, {});
}
int GuiPrgs::_add_tqmax(int row_ind) {
    return _add_torque_row(row_ind, entry_tqmax, _textvar_tqmax, data_blocks[0].id_tqmax, tqmax_lbl_unit, {});
}

// Builds the row shared by target, minimum and maximum. entry and unit_lbl are outputs: the caller
// passes members, which are filled here, and the address of entry goes into wdgs, so a local
// variable would leave a dangling pointer. The field id is what distinguishes the three rows for
// code that handles them alike.
int GuiPrgs::_add_torque_row(int row_ind, GuiWdg& entry, tk::StringVar& var, int field_id, tk::Widget& unit_lbl,
                             std::optional<int> width) {
    auto frame = tk::Widget::create(wdg_container, "ttk::frame");
    frame.grid({"-column", 1, "-row", row_ind, "-sticky", "NEWS", "-pady", DEFAULT_PADY});
    frame.columnconfigure(0, {"-weight", 1});
    frame.rowconfigure(0, {"-weight", 1});
    _trace(var, true);
    entry = GuiWdg(field_id, _entry(frame, var, width));
    wdgs.push_back(&entry);
    entry._wdg.grid({"-column", 0, "-row", 0, "-sticky", "NEWS"});
    _bind(entry, "<FocusIn>", &GuiPrgs::_tq_focusin_validation);
    _bind(entry, "<FocusOut>", &GuiPrgs::_tq_focusout_validation);
    _bind(entry, "<Double-Button>", &GuiPrgs::_tq_open_numpad);
    unit_lbl = tk::Widget::create(
        frame, "ttk::label",
        {"-textvariable", _textvar_lblunit, "-font", DEFAULT_FONT, "-anchor", "center", "-width", UNIT_LABEL_WIDTH});
    unit_lbl.grid({"-column", 1, "-row", 0, "-padx", DEFAULT_PADX, "-sticky", "NEWS"});
    return row_ind + 1;
}

// Has the layout of a torque row, but the number is a whole one and the label is a fixed percent
// sign, so show_unit_labels leaves it alone.
int GuiPrgs::_add_tolerance(int row_ind) {
    auto tol_container = tk::Widget::create(wdg_container, "ttk::frame");
    tol_container.grid({"-column", 1, "-row", row_ind, "-sticky", "NEWS", "-pady", DEFAULT_PADY});
    tol_container.columnconfigure(0, {"-weight", 1});
    tol_container.rowconfigure(0, {"-weight", 1});
    _trace(_textvar_tol, false);
    entry_tol = GuiWdg(data_blocks[0].id_tol, _entry(tol_container, _textvar_tol, {}));
    entry_tol._wdg.grid({"-column", 0, "-row", 0, "-sticky", "NEWS"});
    wdgs.push_back(&entry_tol);
    _bind_focus(entry_tol, &GuiPrgs::_tol_screws_speed_focus_validation);
    _bind(entry_tol, "<Double-Button>", &GuiPrgs::_tol_screws_after_s_open_numpad);
    // As wide as the torques' unit labels, so the entries line up.
    tk::Widget percent =
        tk::Widget::create(tol_container, "ttk::label",
                           {"-text", "%", "-font", DEFAULT_FONT, "-anchor", "center", "-width", UNIT_LABEL_WIDTH});
    percent.grid({"-column", 1, "-row", 0, "-sticky", "NEWS", "-padx", DEFAULT_PADX});
    return row_ind + 1;
}

// Fills columns 0, 1 and 3 with the switch, the caption and the unit. Column 2 stays free for the
// value widget, which the caller creates inside the returned frame. The switch enters wdgs here,
// ahead of that value widget.
tk::Widget GuiPrgs::_switch_row(int row_ind, std::unique_ptr<GuiSwitch>& sw, int switch_id, const char* caption,
                               const char* unit) {
    auto frame = tk::Widget::create(wdg_container, "ttk::frame");
    frame.grid({"-column", 1, "-row", row_ind, "-sticky", "NEWS", "-pady", DEFAULT_PADY});
    for (int c = 0; c < 4; ++c) frame.columnconfigure(c, {"-weight", 1});
    frame.rowconfigure(0, {"-weight", 1});
    sw = std::make_unique<GuiSwitch>(switch_id, frame);
    sw->_wdg.grid({"-column", 0, "-row", 0, "-sticky", "NEWS", "-padx", DEFAULT_PADX});
    wdgs.push_back(sw.get());
    _caption(frame, caption)
        .grid({"-column", 1, "-row", 0, "-sticky", "NEWS", "-padx", pad_pair(5 * DEFAULT_PADX, DEFAULT_PADX)});
    _caption(frame, unit).grid({"-column", 3, "-row", 0, "-sticky", "NEWS", "-padx", pad_pair(DEFAULT_PADX, 0)});
    return frame;
}

// The switch and its time are two separate record fields, so both get their own id and their own
// entry in wdgs. The time may have a decimal point, hence the real check, and it shares its focus
// handler with the trigger delay.
int GuiPrgs::_add_clear(int row_ind) {
    tk::Widget clear_container =
        _switch_row(row_ind, switch_clear_on, data_blocks[0].id_clear_after_s_on, "AFTER", "[ s ]");
    _trace(_textvar_after_s, true);
    entry_after_s = GuiWdg(data_blocks[0].id_clear_after_s, _entry(clear_container, _textvar_after_s, 5));
    _bind_focus(entry_after_s, &GuiPrgs::_delay_after_s_focus_validation);
    _bind(entry_after_s, "<Double-Button>", &GuiPrgs::_tol_screws_after_s_open_numpad);
    _textvar_after_s.set("1.5");
    entry_after_s._wdg.grid({"-column", 2, "-row", 0, "-sticky", "NEWS", "-padx", DEFAULT_PADX});
    wdgs.push_back(&entry_after_s);
    return row_ind + 1;
}

// Same pattern as the clear row, with a list in column 2. As the frequency can only be picked from
// FREQ_VALUES, it needs no trace and no focus check.
int GuiPrgs::_add_lowpass(int row_ind) {
    tk::Widget lp_container = _switch_row(row_ind, switch_lowpass_on, data_blocks[0].id_lowpass_on, "FREQ", "[Hz]");
    cbox_freq = GuiWdg(data_blocks[0].id_lowpass_freq,
                       _combo(lp_container, _textvar_freq, FREQ_VALUES, "Calibri 11", 5));
    _textvar_freq.set("1400");
    cbox_freq._wdg.grid({"-column", 2, "-row", 0, "-sticky", "NEWS", "-padx", DEFAULT_PADX});
    wdgs.push_back(&cbox_freq);
    return row_ind + 1;
}

// Lays out two halves side by side, level and mode on the left, delay and speed on the right. Each
// half has its own three columns for caption, value and unit, so widths on one side do not shift
// the other. The constructor ignores the returned row because nothing follows below.
int GuiPrgs::_add_trigger(int row_ind) {
    const PrgsData& ids = data_blocks[0];
    trig_container = tk::Widget::create(wdg_container, "ttk::labelframe", {"-text", "TRIGGER", "-style", "TLabelframe"});
    trig_container.grid({"-column", 0, "-row", row_ind, "-columnspan", 2, "-sticky", "NEWS", "-pady", 5 * DEFAULT_PADY});
    std::vector<tk::Widget> halves;
    for (int c = 0; c < 2; ++c) {
        trig_container.columnconfigure(c, {"-weight", 1});
        trig_container.rowconfigure(c, {"-weight", 1});
        auto half = tk::Widget::create(trig_container, "ttk::frame");
        half.grid({"-column", c, "-row", 0, "-sticky", "NEWS", "-padx", DEFAULT_PADX, "-pady", DEFAULT_PADY});
        for (int k = 0; k < 3; ++k) half.columnconfigure(k, {"-weight", 1});
        half.rowconfigure(0, {"-weight", 1});
        half.rowconfigure(1, {"-weight", 1});
        halves.push_back(half);
    }
    // These references are taken after the loop, when halves no longer grows; a later push_back
    // could move the elements and invalidate them.
    const tk::Widget& l_container = halves[0];
    const tk::Widget& r_container = halves[1];
    // Column comes before row here, so (1, 0) is the value cell of the upper line and (1, 1) the
    // one below it.
    auto place = [](const tk::Widget& w, int col, int row) {
        w.grid({"-column", col, "-row", row, "-sticky", "NEWS", "-padx", DEFAULT_PADX, "-pady", DEFAULT_PADY});
    };
    auto label = [&](const tk::Widget& parent, const char* text, int col, int row) {
        place(_caption(parent, text), col, row);
    };

    label(l_container, "LEVEL", 0, 0);
    _trace(_textvar_trigger_lvl, true);
    entry_trigger_lvl = GuiWdg(ids.id_trigger_lvl, _entry(l_container, _textvar_trigger_lvl, 7));
    _bind_focus(entry_trigger_lvl, &GuiPrgs::_trigger_lvl_focus_validation);
    _bind(entry_trigger_lvl, "<Double-Button>", &GuiPrgs::_trigger_open_numpad);
    _textvar_trigger_lvl.set("1.5");
    place(entry_trigger_lvl._wdg, 1, 0);
    wdgs.push_back(&entry_trigger_lvl);
    // Uses the same variable as the torque rows and is the fourth label that show_unit_labels
    // redirects, so the trigger level is shown in the same unit as the torques.
    trigger_lbl_unit = tk::Widget::create(l_container, "ttk::label",
                                          {"-textvariable", _textvar_lblunit, "-font", DEFAULT_FONT, "-anchor",
                                           "center", "-width", 8});
    place(trigger_lbl_unit, 2, 0);
    label(l_container, "MODE", 0, 1);
    cbox_trigger_mode =
        GuiWdg(ids.id_trigger_mode, _combo(l_container, _textvar_trigger_mode, TRIGGER_MODE_VALUES, DEFAULT_FONT, 7));
    wdgs.push_back(&cbox_trigger_mode);
    _textvar_trigger_mode.set("Tq >0");
    place(cbox_trigger_mode._wdg, 1, 1);

    label(r_container, "DELAY", 0, 0);
    _trace(_textvar_trigger_delay, true);
    entry_trigger_delay = GuiWdg(ids.id_trigger_delay, _entry(r_container, _textvar_trigger_delay, 7));
    _bind_focus(entry_trigger_delay, &GuiPrgs::_delay_after_s_focus_validation);
    _bind(entry_trigger_delay, "<Double-Button>", &GuiPrgs::_trigger_open_numpad);
    wdgs.push_back(&entry_trigger_delay);
    _textvar_trigger_delay.set("0.3");
    place(entry_trigger_delay._wdg, 1, 0);
    label(r_container, "[ s ]", 2, 0);
    label(r_container, "SPEED", 0, 1);
    // The speed is a whole number, unlike level and delay, and shares its focus handler with
    // tolerance and screws. Its number pad is the one for the trigger fields.
    _trace(_textvar_trigger_speed, false);
    entry_trigger_speed = GuiWdg(ids.id_trigger_speed, _entry(r_container, _textvar_trigger_speed, 7));
    _textvar_trigger_speed.set("0");
    wdgs.push_back(&entry_trigger_speed);
    place(entry_trigger_speed._wdg, 1, 1);
    _bind_focus(entry_trigger_speed, &GuiPrgs::_tol_screws_speed_focus_validation);
    _bind(entry_trigger_speed, "<Double-Button>", &GuiPrgs::_trigger_open_numpad);
    label(r_container, "[ rpm ]", 2, 1);
    return row_ind + 1;
}
