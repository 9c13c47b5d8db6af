// The program editor's road between form and records: load, commit, program
// selection, the low-pass lock and the display unit.
#include <cmath>
#include <string>

#include "editors/CopyPastePopup.h"
#include "editors/EditorErrors.h"
#include "editors/FieldRules.h"
#include "editors/GuiPrgs.h"
#include "editors/PrgsLists.h"
#include "records/Latin1.h"
#include "records/NumFormat.h"

namespace {


constexpr double TQ_MULT = static_cast<double>(DEFAULT_TQ_MULT);
// Times are stored in thousandths of a second, so 2.5 s is held as 2500.
constexpr double TIME_MULT = 1000;
constexpr double TIME_CAP_S = 10.0;

// Reads a field as text, with a switch giving "1" or "0" from its own state. The load's snapshot
// and the commit both use it, so _unchanged compares texts obtained in the same way.
std::string text_of(const GuiWdg& w) {
    if (auto* sw = dynamic_cast<const GuiSwitch*>(&w)) return sw->isOn ? "1" : "0";
    return w._wdg.call({"get"}).str();
}

// The list entry a stored index names; the caller has checked the range.
const std::string& entry_at(const std::vector<std::string>& values, const FieldValue& v) {
    return values[static_cast<std::size_t>(std::trunc(value_to_real(v)))];
}

std::string int_text(const FieldValue& v) { return format_int(static_cast<std::int64_t>(std::trunc(value_to_real(v)))); }

// The torque a record holds, as the form shows it in unit.
std::string torque_text(const PrgsData& rec, int id, int unit) {
    double v = rec.get_datafield_real(id, true);
    if (unit != Units_e::CNM) v = convert_from_to(Units_e::CNM, unit, v, TQ_MULT);
    return format_real(v);
}

}  // namespace

// Reports only the first problem it meets. The load, and adopt_programs for every block, call it
// before touching anything, which is what lets entry_at index its lists without a range test.
std::string GuiPrgs::check_record(const PrgsData& rec) {
    const struct {
        int id;
        const char* name;
        std::size_t size;
    } lists[] = {{rec.id_mode, "MODE", MODE_VALUES.size()},
                 {rec.id_lowpass_freq, "LOW PASS FREQ", FREQ_VALUES.size()},
                 {rec.id_substitute_units, "SUBSTITUTE UNITS", SUBSTITUTE_UNITS_AS_STRINGS.size()},
                 {rec.id_trigger_mode, "TRIGGER MODE", TRIGGER_MODE_VALUES.size()}};
    // Every number must be one that its field can carry to the unit.
    for (const DataField& f : rec.field_array) {
        if (f.type == FieldType_e::STRING || f.type == FieldType_e::BOOLEAN) continue;
        try {
            // Called only for its exception; the converted number is not used.
            field_value_to_uint(f.value, f.byte_size);
        } catch (const std::exception&) {
            return f.description + " holds " + value_to_text(f.value) + ", which does not fit the field.";
        }
    }
    for (const auto& l : lists) {
        // Truncates just as entry_at does, so the index tested here is the one used later: a
        // stored 2.7 counts as 2. An index equal to the list's size is already refused.
        const double v = std::trunc(value_to_real(rec.get_datafield_value(l.id)));
        if (v >= static_cast<double>(l.size))
            return std::string(l.name) + " " + format_fixed(v, 0) + " is not one of its " + std::to_string(l.size) +
                   " choices.";
    }
    return {};
}

void GuiPrgs::from_datablock_to_wdgs(int prind, int to_unit) {
    // Both refusals come before the first field is set, which is how a refused load leaves the
    // form as it was.
    if (prind < 0 || prind >= static_cast<int>(data_blocks.size()))
        throw RecordRefused("There is no program " + std::to_string(prind + 1) + ".");
    const PrgsData& rec = data_blocks[static_cast<std::size_t>(prind)];
    if (std::string why = check_record(rec); !why.empty())
        throw RecordRefused("Program " + std::to_string(prind + 1) + ": " + why);

    auto value = [&rec](int id) { return rec.get_datafield_value(id); };
    _textvar_descr.set_latin1(rec.get_datafield_text(rec.id_descr));
    _textvar_tol.set(int_text(value(rec.id_tol)));
    _textvar_mode.set(entry_at(MODE_VALUES, value(rec.id_mode)));
    _textvar_screws.set(int_text(value(rec.id_screws)));
    switch_clear_on->force_switch(rec.get_datafield_bool(rec.id_clear_after_s_on));
    _textvar_after_s.set(format_real(rec.get_datafield_real(rec.id_clear_after_s, true)));
    _textvar_barcode.set_latin1(rec.get_datafield_text(rec.id_barcode));
    switch_lowpass_on->force_switch(rec.get_datafield_bool(rec.id_lowpass_on));
    _textvar_freq.set(entry_at(FREQ_VALUES, value(rec.id_lowpass_freq)));
    _textvar_dock.set(value_to_text(value(rec.id_dock)));
    _textvar_substitute_units.set(entry_at(SUBSTITUTE_UNITS_AS_STRINGS, value(rec.id_substitute_units)));
    switch_auto_trigger->force_switch(rec.get_datafield_bool(rec.id_auto_trigger));
    _textvar_tqtarg.set(torque_text(rec, rec.id_tqtarg, to_unit));
    _textvar_tqmin.set(torque_text(rec, rec.id_tqmin, to_unit));
    _textvar_tqmax.set(torque_text(rec, rec.id_tqmax, to_unit));
    _textvar_trigger_lvl.set(torque_text(rec, rec.id_trigger_lvl, to_unit));
    _textvar_trigger_delay.set(format_real(rec.get_datafield_real(rec.id_trigger_delay, true)));
    _textvar_trigger_mode.set(entry_at(TRIGGER_MODE_VALUES, value(rec.id_trigger_mode)));
    _textvar_trigger_speed.set(int_text(value(rec.id_trigger_speed)));

    _shown.clear();
    // Pairs the text each widget now shows with the record's raw value. The text is read back from
    // the widget, so it is exactly what a commit will read if nobody edits the field.
    for (const GuiWdg* w : wdgs) _shown[w->id] = Shown{text_of(*w), rec.get_datafield_value(w->id)};
    _shown_unit = to_unit;
    // Must come after the snapshot. If the record has FIRST PEAK with low pass on, the snapshot
    // holds "1" and the lock then turns the switch to "0", so the next commit sees a change and
    // stores the forced value. Locked first, the switch would count as unchanged and the commit
    // would put the old setting back.
    _manage_lowpass_lock();
}

bool GuiPrgs::_unchanged(int field_id, const std::string& text) const {
    // A field without an entry, because nothing was loaded yet or change_unit dropped it, counts
    // as changed.
    auto it = _shown.find(field_id);
    return it != _shown.end() && it->second.text == text;
}

void GuiPrgs::from_wdgs_to_datablock(int prind, int from_unit) {
    if (prind < 0 || prind >= static_cast<int>(data_blocks.size()))
        throw FieldError("PROGRAM", "there is no program " + std::to_string(prind + 1));
    // All edits go into this copy, so a throw from any field leaves data_blocks untouched.
    PrgsData rec = data_blocks[static_cast<std::size_t>(prind)];

    // Each put writes into the copy; the record changes only when all passed.
    auto kept = [&](const GuiWdg& w, const std::string& text) {
        if (!_unchanged(w.id, text)) return false;
        // Takes the value from the load, not from rec, so what the form shows is stored even when
        // prind is not the program that was loaded. It also avoids reading back a formatted text,
        // which may have lost digits.
        rec.set_datafield_value(w.id, _shown.at(w.id).raw);
        return true;
    };
    auto put_text = [&](const GuiWdg& w, const char* name) {
        const std::string t = text_of(w);
        if (kept(w, t)) return;
        std::optional<std::string> bytes = utf8_to_latin1(t);
        if (!bytes) throw FieldError(name, "holds a character that the unit cannot show");
        rec.set_datafield_value(w.id, *bytes);
    };
    auto put_int = [&](const GuiWdg& w, const char* name, int cap) {
        const std::string t = text_of(w);
        if (kept(w, t)) return;
        std::optional<double> v = fieldrules::read_int(t);
        if (!v) throw FieldError(name, "is not a whole number");
        // The commit refuses a value above the cap, whereas the focus rules lower it. The test is
        // made on the double, before the conversion to an integer.
        if (*v > cap) throw FieldError(name, "is above " + std::to_string(cap));
        rec.set_datafield_value(w.id, static_cast<std::int64_t>(*v));
    };
    auto put_choice = [&](const GuiWdg& w, const char* name, const std::vector<std::string>& values) {
        const std::string t = text_of(w);
        if (kept(w, t)) return;
        std::optional<int> pos = fieldrules::position_of(values, t);
        if (!pos) throw FieldError(name, "\"" + t + "\" is not one of its choices");
        // Stores the position in the list, not the text; entry_at turns it back into the text on
        // load.
        rec.set_datafield_value(w.id, static_cast<std::int64_t>(*pos));
    };
    auto put_switch = [&](const GuiSwitch& w) {
        if (!kept(w, text_of(w))) rec.set_datafield_value(w.id, w.isOn);
    };
    auto put_time = [&](const GuiWdg& w, const char* name) {
        const std::string t = text_of(w);
        if (kept(w, t)) return;
        std::optional<double> v = fieldrules::read_real(t);
        if (!v) throw FieldError(name, "is not a number");
        // Lets exactly 10.0 through, which the next line stores as 10000; nothing larger reaches
        // the conversion.
        if (*v > TIME_CAP_S) throw FieldError(name, "is above 10.0 s");
        rec.set_datafield_value(w.id, *fieldrules::to_steps(*v, TIME_MULT));
    };

    // The puts run in this order and the first failure throws, so with several bad fields the
    // message names the earliest one.
    put_text(entry_descr, "DESCRIPTION");
    put_int(entry_tol, "TOLERANCE", 100);
    put_choice(cbox_mode, "MODE", MODE_VALUES);
    put_int(entry_screws, "SCREWS", 99);
    put_switch(*switch_clear_on);
    put_time(entry_after_s, "CLEAR AFTER");
    put_text(entry_barcode, "BARCODE");
    put_switch(*switch_lowpass_on);
    put_choice(cbox_freq, "LOW PASS FREQ", FREQ_VALUES);
    put_int(cbox_dock, "DOCK", 255);
    put_choice(cbox_substitute_units, "SUBSTITUTE UNITS", SUBSTITUTE_UNITS_AS_STRINGS);
    put_switch(*switch_auto_trigger);

    // Torques: a text still showing its loaded value in the same unit keeps
    // the record's exact steps; a typed one becomes whole steps of cNm.
    bool order_touched = false;
    auto put_torque = [&](const GuiWdg& w, const char* name, bool ordered) {
        const std::string t = text_of(w);
        // An equal text proves nothing when the units differ, since the same digits then mean
        // another torque. Such a text is converted like a typed one.
        if (_shown_unit == from_unit && kept(w, t)) return;
        // Set only for TARGET, MAX and MIN; editing the trigger level does not bring on the order
        // check below.
        order_touched = order_touched || ordered;
        std::optional<double> v = fieldrules::read_real(t);
        if (!v) throw FieldError(name, "is not a number");
        const double cnm = from_unit == Units_e::CNM ? *v : convert_from_to(from_unit, Units_e::CNM, *v, TQ_MULT);
        std::optional<std::int64_t> steps = fieldrules::to_steps(cnm, TQ_MULT);
        if (!steps) throw FieldError(name, "is too large");
        rec.set_datafield_value(w.id, *steps);
    };
    put_torque(entry_tqtarg, "TORQUE TARGET", true);
    put_torque(entry_tqmax, "TORQUE MAX", true);
    put_torque(entry_tqmin, "TORQUE MIN", true);
    put_torque(entry_trigger_lvl, "TRIGGER LEVEL", false);
    // A record loaded with its torques out of order can still be committed while those three stay
    // untouched. Once one is edited, the values are compared as stored, so two texts that round to
    // the same step are refused as equal.
    if (order_touched) {
        const double t = rec.get_datafield_real(rec.id_tqtarg), n = rec.get_datafield_real(rec.id_tqmin),
                     x = rec.get_datafield_real(rec.id_tqmax);
        if (n >= t) throw FieldError("TORQUE MIN", "must be below TORQUE TARGET");
        if (x <= t) throw FieldError("TORQUE MAX", "must be above TORQUE TARGET");
    }

    put_time(entry_trigger_delay, "TRIGGER DELAY");
    put_choice(cbox_trigger_mode, "TRIGGER MODE", TRIGGER_MODE_VALUES);
    put_int(entry_trigger_speed, "TRIGGER SPEED", 1000);

    // The only write to the records, made after every check. The snapshot is not renewed: it still
    // pairs the loaded text with the loaded value, so typing the old text again brings back the
    // old exact value.
    data_blocks[static_cast<std::size_t>(prind)] = std::move(rec);
}

void GuiPrgs::show_program(int number) {
    if (number < 1 || number > static_cast<int>(data_blocks.size()))
        throw RecordRefused("There is no program " + std::to_string(number) + "; programs are numbered 1 to " +
                            std::to_string(data_blocks.size()) + ".");
    // Loads first because this is the step that can throw; _prg_curr and the picker move only once
    // the form shows the new program.
    from_datablock_to_wdgs(number - 1, _display_unit());
    _prg_curr = number;
    _textvar_pr.set(std::to_string(number));
}

// Nothing typed in the form is committed: the old records are replaced and the form is loaded
// anew. Size, current number and every record are checked before the move, so the final load does
// not meet a record it must refuse.
void GuiPrgs::adopt_programs(std::vector<PrgsData> blocks, int prg_curr) {
    if (blocks.size() != static_cast<std::size_t>(CVARS_PRGS_NUM))
        throw RecordRefused("The configuration holds " + std::to_string(blocks.size()) + " programs instead of " +
                            std::to_string(CVARS_PRGS_NUM) + ".");
    if (prg_curr < 1 || prg_curr > CVARS_PRGS_NUM)
        throw RecordRefused("The current program " + std::to_string(prg_curr) + " is not one of 1 to " +
                            std::to_string(CVARS_PRGS_NUM) + ".");
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (std::string why = check_record(blocks[i]); !why.empty())
            throw RecordRefused("Program " + std::to_string(i + 1) + ": " + why);
    data_blocks = std::move(blocks);
    show_program(prg_curr);
}

void GuiPrgs::change_unit(int from_unit, int to_unit) {
    // The unit already shown: a conversion would only round typed texts.
    if (from_unit == to_unit) return;
    struct Conv {
        GuiWdg* w;
        tk::StringVar* var;
        const char* name;
        std::string text;
        bool unchanged;
    };
    Conv convs[] = {{&entry_trigger_lvl, &_textvar_trigger_lvl, "TRIGGER LEVEL", {}, false},
                    {&entry_tqtarg, &_textvar_tqtarg, "TORQUE TARGET", {}, false},
                    {&entry_tqmax, &_textvar_tqmax, "TORQUE MAX", {}, false},
                    {&entry_tqmin, &_textvar_tqmin, "TORQUE MIN", {}, false}};
    // The first pass only works out the new texts, and it alone reports unreadable ones. The
    // second pass writes them, so a bad last field cannot leave some torques in the old unit and
    // others in the new.
    for (Conv& c : convs) {
        const std::string t = c.var->get();
        c.unchanged = _shown_unit == from_unit && _unchanged(c.w->id, t);
        if (c.unchanged) {
            // A scratch record carries the loaded raw value through torque_text, the same path a
            // load takes. Every switch therefore starts from the exact value and not from the text
            // of the previous switch.
            PrgsData one;
            one.set_datafield_value(c.w->id, _shown.at(c.w->id).raw);
            c.text = torque_text(one, c.w->id, to_unit);
            continue;
        }
        std::optional<double> v = fieldrules::read_real(t);
        if (!v) throw FieldError(c.name, "is not a number");
        c.text = format_real(convert_from_to(from_unit, to_unit, *v, TQ_MULT));
    }
    for (Conv& c : convs) {
        c.var->set(c.text);
        if (c.unchanged)
            _shown[c.w->id].text = c.var->get();
        else
            _shown.erase(c.w->id);  // a typed value never again counts as the loaded one
    }
    _shown_unit = to_unit;
}

void GuiPrgs::_mode_selected_cb(const tk::Event&) { _manage_lowpass_lock(); }

// Runs at the end of each load and whenever a mode is chosen. Entering FIRST PEAK overwrites the
// low-pass switch and frequency in the form; leaving it only unlocks them and does not bring the
// earlier choices back.
void GuiPrgs::_manage_lowpass_lock() {
    const bool lock = _textvar_mode.get() == "FIRST PEAK";
    if (lock) {
        switch_lowpass_on->force_switch(false);
        _textvar_freq.set(FREQ_VALUES[0]);
    }
    switch_lowpass_on->set_enabled(!lock);
    // The unlocked state is "readonly" and not "normal", so the box accepts picks from its list
    // but no typing.
    cbox_freq._wdg.configure({"-state", lock ? "disabled" : "readonly"});
}

void GuiPrgs::_new_prg_selected_cb(const tk::Event&) {
    // The picker already shows the new number here, while _prg_curr still names the program whose
    // fields are in the form.
    const int shown = _prg_curr;
    const std::optional<std::int64_t> chosen = parse_int(_textvar_pr.get());
    try {
        from_wdgs_to_datablock(shown - 1, _display_unit());
        // A picker text that is not a number becomes 0, which show_program refuses with its own
        // message. The commit above has already been made by then and stands even when the new
        // program is refused.
        show_program(chosen ? static_cast<int>(*chosen) : 0);
    } catch (const std::exception& e) {
        _textvar_pr.set(std::to_string(shown));
        _dialogs.show_error("Program selection",
                            "The form keeps program " + std::to_string(shown) + ".\n" + e.what(), root.path());
    }
}

void GuiPrgs::_open_copy_paste_popup() {
    // Destroys an open dialog before the next is built; the assignment alone would construct the
    // new one while the old still existed.
    copy_paste_popup.reset();
    copy_paste_popup = std::make_unique<CopyPastePopup>(*this, _dialogs, _prg_curr);
}

void GuiPrgs::_execute_program_copy(int source_program, int copy_mode, int target_program) {
    const std::size_t src = static_cast<std::size_t>(source_program - 1);
    // Writes the form over source_program, so callers must pass the program the form shows. It
    // also refuses a bad source number before src is used as an index; a source of 0 would have
    // wrapped to a huge one.
    from_wdgs_to_datablock(source_program - 1, _display_unit());
    if (copy_mode == 1) {
        // at() throws for a bad target, including the default 0, which wraps to a huge index. The
        // source's commit is kept in that case.
        data_blocks.at(static_cast<std::size_t>(target_program - 1)) = data_blocks[src];
    } else if (copy_mode == 2) {
        for (std::size_t i = 0; i < data_blocks.size(); ++i)
            if (i != src) data_blocks[i] = data_blocks[src];
    }
}
