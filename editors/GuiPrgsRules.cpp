// The program editor's input rules: filters, the torque limit rule, caps,
// focus rules and the pads and keyboard.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "editors/FieldRules.h"
#include "editors/GuiPrgs.h"
#include "records/NumFormat.h"
#include "widgets/GuiKeyboard.h"
#include "widgets/GuiNumpad.h"

namespace {

// The torque limit rule counts in steps of 1/10000 of the display unit and
// keeps a gap of 0.01 between MIN, TARGET and MAX.
constexpr double TQ_STEPS = 10000;
constexpr std::int64_t TQ_GAP = 100;

// Turns a torque text into whole steps, so that the limit rule compares and adds integers and no
// rounding of doubles can upset the 0.01 gap: "1.25" becomes 12500. It throws on a text that does
// not read or is out of range; _tq_focusin_validation turns that into a break, and
// _tq_focusout_validation drops it.
std::int64_t tq_steps(const tk::StringVar& var) {
    std::optional<double> v = fieldrules::read_real(var.get());
    if (!v) throw std::invalid_argument("could not convert string to float: '" + var.get() + "'");
    std::optional<std::int64_t> s = fieldrules::to_steps(*v, TQ_STEPS);
    if (!s) throw std::invalid_argument("torque out of range: '" + var.get() + "'");
    return *s;
}

// Steps below zero are written as 0, because taking the gap off a tiny neighbour can go negative.
// With TARGET at 0.005 (50 steps), a MIN at or above it becomes 50 - 100 = -50 steps and is shown
// as 0.
void write_steps(tk::StringVar& var, std::int64_t steps) {
    var.set(format_real(static_cast<double>(std::max<std::int64_t>(steps, 0)) / TQ_STEPS));
}

}  // namespace

// Writes the variable back only when the filter dropped something, so a text that already passes
// causes no further write.
void GuiPrgs::_validate_float_input(tk::StringVar& textvar) {
    const std::string text = textvar.get();
    const std::string kept = fieldrules::keep_number_chars(text, true);
    if (kept != text) textvar.set(kept);
}

void GuiPrgs::_validate_int_input(tk::StringVar& textvar) {
    const std::string text = textvar.get();
    const std::string kept = fieldrules::keep_number_chars(text, false);
    if (kept != text) textvar.set(kept);
}

void GuiPrgs::_tq_limit_validation(const tk::Event& event) {
    // Torques as loaded stand as the record holds them: in a coarse unit two
    // of them may show alike, and clicking through them must not edit them.
    if (_unchanged(entry_tqtarg.id, _textvar_tqtarg.get()) && _unchanged(entry_tqmin.id, _textvar_tqmin.get()) &&
        _unchanged(entry_tqmax.id, _textvar_tqmax.get()))
        return;
    // Only the field the event names is moved; its neighbours stay as typed. All reads come before
    // the write, so a throw leaves every text alone. TARGET needs all three texts to read, while
    // MIN and MAX need only themselves and TARGET.
    if (_is(event, entry_tqtarg)) {
        const std::int64_t n = tq_steps(_textvar_tqmin);
        const std::int64_t x = tq_steps(_textvar_tqmax);
        std::int64_t t = tq_steps(_textvar_tqtarg);
        // With MIN 1.00 and MAX 5.00, a typed TARGET of 0.50 becomes 10000 + 100 steps, which is
        // 1.01. When the room is too narrow MAX wins: with MIN 2.00 and MAX 2.01, TARGET is first
        // raised to 2.01 and then lowered to 2.00.
        if (t <= n) t = n + TQ_GAP;
        // Raised or not, TARGET never stays at or above MAX.
        if (t >= x) t = x - TQ_GAP;
        write_steps(_textvar_tqtarg, t);
    } else if (_is(event, entry_tqmin)) {
        const std::int64_t t = tq_steps(_textvar_tqtarg);
        std::int64_t n = tq_steps(_textvar_tqmin);
        if (n >= t) n = t - TQ_GAP;
        write_steps(_textvar_tqmin, n);
    } else {
        // Any widget that is neither TARGET nor MIN is handled as MAX. With TARGET 3.00, a MAX of
        // 2.50 becomes 3.01.
        const std::int64_t t = tq_steps(_textvar_tqtarg);
        std::int64_t x = tq_steps(_textvar_tqmax);
        if (x <= t) x = t + TQ_GAP;
        write_steps(_textvar_tqmax, x);
    }
}

// Runs the limit rule before selecting, so the selection covers the text as adjusted. If a torque
// that the rule needs does not read, the result is false and nothing is selected.
bool GuiPrgs::_tq_focusin_validation(const tk::Event& event) {
    try {
        _tq_limit_validation(event);
    } catch (const std::exception&) {
        return false;
    }
    tk::Widget w(event.widget);
    w.call({"selection", "range", 0, "end"});
    w.call({"icursor", "end"});
    return true;
}

bool GuiPrgs::_tq_focusout_validation(const tk::Event& event) {
    const GuiWdg& entry = _is(event, entry_tqtarg) ? entry_tqtarg : _is(event, entry_tqmin) ? entry_tqmin : entry_tqmax;
    tk::StringVar& var = &entry == &entry_tqtarg ? _textvar_tqtarg : &entry == &entry_tqmin ? _textvar_tqmin : _textvar_tqmax;
    // The test passed on refers to the variable rather than to a copy of its text, so each call
    // judges what the field holds at that moment. The result is negated because false is what
    // stops the event.
    if (!fieldrules::read_real(var.get()))
        return !_give_focus_back(entry, [&var] { return !fieldrules::read_real(var.get()); });
    // Stands ahead of the limit rule, so it also runs when that rule throws over another torque
    // field.
    fieldrules::release_focus(entry._wdg);
    try {
        _tq_limit_validation(event);
    } catch (const std::exception&) {
        // Another torque field does not read yet; its own rule holds it.
    }
    return true;
}

bool GuiPrgs::_give_focus_back(const GuiWdg& w, std::function<bool()> still_invalid) {
    return fieldrules::give_focus_back(w._wdg, std::move(still_invalid));
}

// Chooses variable and cap from the event's widget, and any widget other than tolerance or screws
// counts as trigger speed. A tolerance of 150 becomes 100, 120 screws become 99 and a speed of
// 5000 becomes 1000. The value is compared as a double, so a very long number needs no narrowing
// before it meets the cap.
void GuiPrgs::_tol_screws_speed_limit_validation(const tk::Event& event) {
    tk::StringVar& var = _is(event, entry_tol) ? _textvar_tol : _is(event, entry_screws) ? _textvar_screws : _textvar_trigger_speed;
    const int cap = _is(event, entry_tol) ? 100 : _is(event, entry_screws) ? 99 : 1000;
    std::optional<double> v = fieldrules::read_int(var.get());
    if (!v) throw std::invalid_argument("invalid literal for int(): '" + var.get() + "'");
    if (*v >= cap) var.set(std::to_string(cap));
}

void GuiPrgs::_delay_after_s_limit_validation(const tk::Event& event) {
    tk::StringVar& var = _is(event, entry_after_s) ? _textvar_after_s : _textvar_trigger_delay;
    std::optional<double> v = fieldrules::read_real(var.get());
    if (!v) throw std::invalid_argument("could not convert string to float: '" + var.get() + "'");
    // Compares whole thousandths: 10.0004 gives 10000 and is set to "10.0", while 9.9996 gives
    // 9999 and stays as typed.
    if (std::trunc(*v * 1000) >= 10000) var.set("10.0");
}

namespace {

// The shared shape of the focus rules that test one field: on FocusOut a
// text that does not read holds the focus; otherwise FocusIn selects the
// text and FocusOut applies the field's cap.
template <class Reads, class Cap>
bool focus_rule(const tk::Event& event, const tk::StringVar& var, Reads reads, Cap cap,
                const std::function<bool(std::function<bool()>)>& hold, const tk::Widget& w) {
    // The type may arrive as a name or as a number; 9 is the X event number of FocusIn.
    const bool focus_in = event.type == "FocusIn" || event.type == "9";
    if (!reads(var.get())) {
        if (focus_in) return true;  // arriving in a bad field is fine; leaving it is not
        // The test copies reads, which is a parameter and ends with this call, but refers to var,
        // so a later call still sees the current text.
        return !hold([&var, reads] { return !reads(var.get()); });
    }
    if (focus_in) {
        w.call({"selection", "range", 0, "end"});
        w.call({"icursor", "end"});
    } else {
        fieldrules::release_focus(w);
        // The text has just passed the same parser that the cap rule uses, so that rule's throw
        // for unreadable text is not expected here.
        cap();
    }
    return true;
}

}  // namespace

bool GuiPrgs::_tol_screws_speed_focus_validation(const tk::Event& event) {
    const GuiWdg& entry = _is(event, entry_tol) ? entry_tol : _is(event, entry_screws) ? entry_screws : entry_trigger_speed;
    tk::StringVar& var = &entry == &entry_tol ? _textvar_tol : &entry == &entry_screws ? _textvar_screws : _textvar_trigger_speed;
    return focus_rule(
        event, var, [](const std::string& t) { return fieldrules::read_int(t).has_value(); },
        [&] { _tol_screws_speed_limit_validation(event); },
        [&](std::function<bool()> bad) { return _give_focus_back(entry, std::move(bad)); }, entry._wdg);
}

bool GuiPrgs::_delay_after_s_focus_validation(const tk::Event& event) {
    const GuiWdg& entry = _is(event, entry_after_s) ? entry_after_s : entry_trigger_delay;
    tk::StringVar& var = &entry == &entry_after_s ? _textvar_after_s : _textvar_trigger_delay;
    return focus_rule(
        event, var, [](const std::string& t) { return fieldrules::read_real(t).has_value(); },
        [&] { _delay_after_s_limit_validation(event); },
        [&](std::function<bool()> bad) { return _give_focus_back(entry, std::move(bad)); }, entry._wdg);
}

// The trigger level has no cap, so the cap step is empty and any number that reads is left as
// typed.
bool GuiPrgs::_trigger_lvl_focus_validation(const tk::Event& event) {
    return focus_rule(
        event, _textvar_trigger_lvl, [](const std::string& t) { return fieldrules::read_real(t).has_value(); },
        [] {}, [&](std::function<bool()> bad) { return _give_focus_back(entry_trigger_lvl, std::move(bad)); },
        entry_trigger_lvl._wdg);
}

// --- pads and keyboard ---

void GuiPrgs::_tq_open_numpad(const tk::Event& event) {
    const bool is_max = _is(event, entry_tqmax);
    const bool is_min = !is_max && _is(event, entry_tqmin);
    const GuiWdg& entry = is_max ? entry_tqmax : is_min ? entry_tqmin : entry_tqtarg;
    tk::StringVar& var = is_max ? _textvar_tqmax : is_min ? _textvar_tqmin : _textvar_tqtarg;
    // Rounds a bound to two decimals for the pad only; the field's variable keeps its full text.
    auto rounded = [](const tk::StringVar& v) -> std::optional<PadLimit> {
        std::optional<double> d = fieldrules::read_real(v.get());
        if (!d) return std::nullopt;
        return PadLimit(round_decimals(*d, 2));
    };
    // The bounds only inform: the limit rule decides on OK. A pad for a form
    // whose other torque does not read would only fail on OK, so none opens.
    std::optional<PadLimit> mn = rounded(_textvar_tqmin), mx = rounded(_textvar_tqmax), tg = rounded(_textvar_tqtarg);
    // TARGET's own text may be unreadable when its pad opens, but a MIN or MAX pad needs all three
    // texts to read.
    if (!mn || !mx || ((is_min || is_max) && !tg)) return;
    // With MIN 1, TARGET 2.5 and MAX 4, the pad for TARGET shows 1 to 4, the one for MIN 0 to 2.5,
    // and the one for MAX starts at 2.5 with no upper bound. The pad's constructor takes the upper
    // bound before the lower one.
    std::optional<PadLimit> lo = is_max ? tg : is_min ? std::optional<PadLimit>(0) : mn;
    std::optional<PadLimit> hi = is_max ? std::nullopt : is_min ? tg : mx;
    auto pad = std::make_unique<GuiNumpad>(&var, true, hi, lo,
                                           [this](const tk::Event& e) { _tq_limit_validation(e); }, event,
                                           fieldrules::pad_x(entry._wdg), fieldrules::pad_y(entry._wdg, 50));
    pad->open();
    // The panel has a single slot for pads and keyboard, so this assignment destroys whichever was
    // there before.
    popup = std::move(pad);
}

void GuiPrgs::_tol_screws_after_s_open_numpad(const tk::Event& event) {
    std::unique_ptr<GuiNumpad> pad;
    const GuiWdg* entry = nullptr;
    if (_is(event, entry_screws)) {
        entry = &entry_screws;
        pad = std::make_unique<GuiNumpad>(&_textvar_screws, false, PadLimit(99), PadLimit(0),
                                          [this](const tk::Event& e) { _tol_screws_speed_limit_validation(e); }, event);
    } else if (_is(event, entry_after_s)) {
        entry = &entry_after_s;
        // No upper bound is given to the pad, but its confirm callback still brings anything from
        // 10 s upwards to "10.0".
        pad = std::make_unique<GuiNumpad>(&_textvar_after_s, true, std::nullopt, PadLimit(0),
                                          [this](const tk::Event& e) { _delay_after_s_limit_validation(e); }, event);
    } else {
        entry = &entry_tol;
        // The event may name a widget other than the tolerance entry. The copy is pointed at that
        // entry because the cap rule treats an unknown widget as trigger speed and would then
        // apply 1000 to the wrong field.
        tk::Event e = event;
        e.widget = entry_tol._wdg.path();
        pad = std::make_unique<GuiNumpad>(&_textvar_tol, false, std::nullopt, PadLimit(0),
                                          [this](const tk::Event& ev) { _tol_screws_speed_limit_validation(ev); }, e);
    }
    pad->open(fieldrules::pad_x(entry->_wdg), fieldrules::pad_y(entry->_wdg, 50));
    popup = std::move(pad);
}

void GuiPrgs::_trigger_open_numpad(const tk::Event& event) {
    const bool is_delay = _is(event, entry_trigger_delay);
    const bool is_speed = !is_delay && _is(event, entry_trigger_speed);
    const GuiWdg& entry = is_delay ? entry_trigger_delay : is_speed ? entry_trigger_speed : entry_trigger_lvl;
    tk::StringVar* var = is_delay ? &_textvar_trigger_delay : is_speed ? &_textvar_trigger_speed : &_textvar_trigger_lvl;
    // These pads get no confirm callback, so OK itself applies no cap. The focus rules cap delay
    // and speed, and the commit refuses a typed delay above 10.0 s or a typed speed above 1000.
    auto pad = std::make_unique<GuiNumpad>(var, !is_speed, std::nullopt, PadLimit(0), GuiNumpad::ConfirmCb{}, event,
                                           fieldrules::pad_x(entry._wdg), fieldrules::pad_y(entry._wdg, 50));
    pad->open();
    popup = std::move(pad);
}

void GuiPrgs::_open_keyboard_popup(const tk::Event& event) {
    // Any widget other than the description entry gets the barcode variable and its shorter limit.
    const bool descr = _is(event, entry_descr);
    const GuiWdg& entry = descr ? entry_descr : entry_barcode;
    auto kb = std::make_unique<GuiKeyboard>(descr ? &_textvar_descr : &_textvar_barcode, descr ? 31 : 16,
                                            GuiKeyboard::Callback{}, GuiKeyboard::Callback{}, GuiKeyboard::Callback{},
                                            fieldrules::pad_x(entry._wdg), fieldrules::pad_y(entry._wdg, 200));
    kb->open();
    popup = std::move(kb);
}
