/*
 * Acts as the operator on the program form and checks the rules its fields apply at three moments:
 * while text goes in, when the focus leaves, and when a pad or keyboard confirms. A test usually
 * leaves a field by focusing entry_descr, which lets the field correct its text or take the focus
 * back. A field that does not read holds the focus, so tests that reuse one Editors must make it
 * readable before the next case. Values set through a text variable do not move the focus and
 * therefore do not start the leaving rules.
 */
#include <gtest/gtest.h>

#include "tests/editors/EditorsTestUtil.h"

namespace {

using etest::Editors;

TEST(GuiPrgsRulesTest, NumericFieldsKeepOnlyWhatTheirFilterLetsThrough) {
    Editors ed;
    GuiPrgs& p = *ed.prgs;
    struct Case {
        const GuiWdg& field;
        const tk::StringVar& var;
        const char* typed;
        const char* text;
    };
    // Unwanted characters are dropped one at a time and the rest is kept. "12.3.4" keeps its first
    // dot and loses the second, giving "12.34"; "a.b.c9" shrinks to ".9". Whole-number fields lose
    // the dot as well, so "1.5" becomes "15".
    const Case cases[] = {
        {p.entry_trigger_lvl, p._textvar_trigger_lvl, "12.3.4", "12.34"},
        {p.entry_trigger_lvl, p._textvar_trigger_lvl, "-5", "5"},
        {p.entry_after_s, p._textvar_after_s, "1,5", "15"},
        {p.entry_trigger_delay, p._textvar_trigger_delay, "a.b.c9", ".9"},
        {p.entry_screws, p._textvar_screws, "1.5", "15"},
        {p.entry_tol, p._textvar_tol, "x7-", "7"},
        {p.entry_trigger_speed, p._textvar_trigger_speed, "12e3", "123"},
    };
    for (const Case& c : cases) {
        etest::retype(c.field._wdg, c.typed);
        EXPECT_EQ(c.var.get(), c.text) << c.typed;
    }
    // Pasted text and the program's own writes pass the same filter.
    p.entry_trigger_lvl._wdg.call({"delete", 0, "end"});
    // A paste arrives as one insertion, yet it is thinned out in the same way and not refused:
    // comma, blank and letters go, the dot stays, and "4,2 Nm.5" ends as "42.5".
    tk::call({"clipboard", "clear"});
    tk::call({"clipboard", "append", "4,2 Nm.5"});
    tk::event_generate(p.entry_trigger_lvl._wdg, "<<Paste>>");
    tk::test::pump();
    EXPECT_EQ(p._textvar_trigger_lvl.get(), "42.5");
    // The "e" and the minus are dropped, which turns a tiny number into 105. Code that fills these
    // variables must therefore format numbers without an exponent.
    p._textvar_tqmax.set("1e-05");
    EXPECT_EQ(p._textvar_tqmax.get(), "105");
}

TEST(GuiPrgsRulesTest, DescriptionAndBarcodeTakeLatin1TextUpToTheirLength) {
    Editors ed;
    GuiPrgs& p = *ed.prgs;
    const struct {
        const GuiWdg& field;
        const tk::StringVar& var;
        std::size_t max;
    } fields[] = {{p.entry_descr, p._textvar_descr, 31}, {p.entry_barcode, p._textvar_barcode, 16}};
    for (const auto& f : fields) {
        // Typed one key at a time, the first characters up to the limit stay and the three beyond
        // it are refused.
        etest::retype(f.field._wdg, std::string(f.max + 3, 'a'));
        EXPECT_EQ(f.var.get(), std::string(f.max, 'a'));
        f.field._wdg.call({"delete", 0, "end"});
        // Unlike the numeric fields, a text field refuses an insertion as a whole: the euro sign
        // lies outside Latin-1, so not even the valid letters before it remain.
        f.field._wdg.call({"insert", 0, "Gr\u00fc\u00dfe \u20ac"});  // a paste with a euro sign
        EXPECT_EQ(f.var.get(), "");
        f.field._wdg.call({"insert", 0, "Gr\u00fc\u00dfe"});
        EXPECT_EQ(f.var.get(), "Gr\u00fc\u00dfe");
        // Text that means something to Tcl reaches the validation as one plain word.
        f.field._wdg.call({"delete", 0, "end"});
        // If the brackets were evaluated as a Tcl command, exit would end the test process. The
        // text has 12 characters, so the length limit of neither field gets in the way.
        f.field._wdg.call({"insert", 0, "[exit 3] {$x"});
        EXPECT_EQ(f.var.get(), "[exit 3] {$x");
        // Tk switches -validate to "none" when a validation script raises an error, and from then
        // on the field would accept anything.
        EXPECT_EQ(f.field._wdg.cget_str("-validate"), "key") << "validation stays on";
    }
}

TEST(GuiPrgsRulesTest, TorqueLimitRuleWhenAFieldLosesTheFocus) {
    struct Case {
        const char* field;  // the field that gets and leaves the focus
        const char* min;
        const char* target;
        const char* max;
        const char* after;  // that field's text afterwards
    };
    // A torque that breaks the order is moved to 0.01 beside its neighbour: TARGET 5 over MIN 5.0
    // becomes 5.01, and MIN 30 under TARGET 20.0 becomes 19.99. Where the gap is too narrow, the
    // upper bound wins: with 10.0 and 10.005, MIN would ask for 10.01, but MAX gives 9.995.
    // Results below zero stop at 0.0, as for MIN with TARGET 0.0. A value already in order is only
    // reformatted, "20" to "20.0".
    const Case cases[] = {
        {"TARGET", "0.0", "20", "50.0", "20.0"},     {"TARGET", "0.0", "1.13", "50.0", "1.13"},
        {"TARGET", "0.0", "0.57", "50.0", "0.57"},   {"TARGET", "5.0", "5", "50.0", "5.01"},
        {"TARGET", "0.0", "60", "50.0", "49.99"},    {"MIN", "30", "20.0", "50.0", "19.99"},
        {"MAX", "0.0", "20.0", "10", "20.01"},       {"TARGET", "10.0", "3", "10.005", "9.995"},
        {"MIN", "0.0", "0.0", "50.0", "0.0"},        {"MIN", "0.004", "0.0", "50.0", "0.0"},
        {"TARGET", "0.0", "0.0", "0.005", "0.0"},    {"MAX", "0.0", "123.4567", "5", "123.4667"},
    };
    for (const Case& c : cases) {
        Editors ed;
        GuiPrgs& p = *ed.prgs;
        // Set through the variables, the three torques may contradict each other: no field has had
        // the focus yet, so nothing corrects them before the field under test is left.
        p._textvar_tqmin.set(c.min);
        p._textvar_tqtarg.set(c.target);
        p._textvar_tqmax.set(c.max);
        const std::string f = c.field;
        const GuiWdg& w = f == "TARGET" ? p.entry_tqtarg : f == "MIN" ? p.entry_tqmin : p.entry_tqmax;
        const std::string row = f + " " + c.min + "/" + c.target + "/" + c.max;
        etest::focus(w._wdg);
        EXPECT_EQ(w._wdg.call({"selection", "present"}).str(), "1") << row << ": arriving selects the text";
        etest::focus(p.entry_descr._wdg);
        EXPECT_EQ(etest::text(w._wdg), c.after) << row;
        // A corrected field lets the focus go, in contrast to one that cannot be read.
        EXPECT_EQ(etest::focused(), p.entry_descr._wdg.path()) << row;
    }
}

TEST(GuiPrgsRulesTest, CapsApplyWhenTheFieldIsLeft) {
    struct Case {
        const char* field;
        const char* typed;
        const char* after;
    };
    // Values at the cap stay and values above it fall to it: 100 for TOLERANCE, 99 for SCREWS,
    // 1000 for SPEED, 10.0 for AFTER and DELAY. The 23-digit speed does not fit a 64-bit integer
    // and must still end at the cap. LEVEL keeps 30000 exactly as typed.
    const Case cases[] = {
        {"TOLERANCE", "100", "100"}, {"TOLERANCE", "250", "100"}, {"TOLERANCE", "99", "99"},
        {"SCREWS", "99", "99"},      {"SCREWS", "150", "99"},     {"SPEED", "1500", "1000"},
        {"SPEED", "99999999999999999999999", "1000"},               {"AFTER", "10", "10.0"},
        {"AFTER", "9.999", "9.999"}, {"DELAY", "30", "10.0"},     {"LEVEL", "30000", "30000"},
    };
    Editors ed;
    GuiPrgs& p = *ed.prgs;
    for (const Case& c : cases) {
        const std::string f = c.field;
        const GuiWdg& w = f == "TOLERANCE" ? p.entry_tol
                          : f == "SCREWS"  ? p.entry_screws
                          : f == "SPEED"   ? p.entry_trigger_speed
                          : f == "AFTER"   ? p.entry_after_s
                          : f == "DELAY"   ? p.entry_trigger_delay
                                           : p.entry_trigger_lvl;
        etest::retype(w._wdg, c.typed);
        etest::focus(p.entry_descr._wdg);
        EXPECT_EQ(etest::text(w._wdg), c.after) << f << " " << c.typed;
    }
}

TEST(GuiPrgsRulesTest, AFieldThatDoesNotReadKeepsTheFocusAndTwoSuchFieldsNeverPingPong) {
    Editors ed;
    GuiPrgs& p = *ed.prgs;
    struct Case {
        const GuiWdg& field;
        const char* text;
    };
    // Neither an empty text nor a lone dot is a number. The list mixes torque, time and
    // whole-number fields because they all have to hold the focus in this state.
    for (const Case& c : {Case{p.entry_tqmax, ""}, Case{p.entry_after_s, "."}, Case{p.entry_screws, ""},
                          Case{p.entry_trigger_lvl, "."}, Case{p.entry_trigger_delay, ""}}) {
        etest::retype(c.field._wdg, c.text);
        etest::focus(p.entry_descr._wdg);
        // One more round of events before the check, so that the settled owner of the focus is
        // seen and not a passing one.
        tk::test::pump();
        EXPECT_EQ(etest::focused(), c.field._wdg.path()) << c.text;
        // Appends to what is there, so "." becomes ".5" and "" becomes "5". Both read, and the
        // next case can move the focus away.
        etest::type(c.field._wdg, "5");
        etest::focus(p.entry_descr._wdg);
        EXPECT_EQ(etest::focused(), p.entry_descr._wdg.path());
    }

    // Leaving an empty TORQUE MAX for an empty SCREWS: MAX holds the focus,
    // and SCREWS does not take it back when it loses it again.
    p._textvar_screws.set("");
    p._textvar_tqmax.set("");
    etest::focus(p.entry_tqmax._wdg);
    etest::focus(p.entry_screws._wdg);
    // Two fields that keep reclaiming the focus from each other would go on through these rounds;
    // the field that was left first has to end up with it.
    for (int i = 0; i < 20; ++i) tk::test::pump();
    EXPECT_EQ(etest::focused(), p.entry_tqmax._wdg.path());
    etest::type(p.entry_tqmax._wdg, "70");
    // With 70 in TORQUE MAX the focus may move on. SCREWS is still empty, so it is now the one
    // that refuses to let go.
    etest::focus(p.entry_screws._wdg);
    etest::focus(p.entry_descr._wdg);
    EXPECT_EQ(etest::focused(), p.entry_screws._wdg.path());
    EXPECT_EQ(p._textvar_tqmax.get(), "70.0");
}

// A box that opens while a field does not read (a unit change refused over an
// empty torque) keeps the keyboard: the field does not fight it for the
// focus, which flooded the event queue and left the box unpainted. Once the
// box is gone the field's rule holds again.
TEST(GuiPrgsRulesTest, AModalBoxKeepsTheFocusFromAFieldThatDoesNotRead) {
    Editors ed;
    GuiPrgs& p = *ed.prgs;
    // One torque, one whole-number and one time field, so that the rule is tried on each of these
    // kinds.
    for (const GuiWdg* field : {&p.entry_tqtarg, &p.entry_screws, &p.entry_after_s}) {
        SCOPED_TRACE(field->_wdg.path());
        etest::retype(field->_wdg, "");
        etest::focus(field->_wdg);
        // As the toolkit's message box does: grab, then focus on its button.
        tk::Widget box = tk::Widget::create(tk::Widget::root(), "toplevel");
        tk::Widget ok = tk::Widget::create(box, "ttk::button", {"-text", "OK"});
        tk::call({"pack", ok});
        // A grab on a window that is not yet viewable fails in Tk, so the box has to be on the
        // screen first.
        tk::test::pump_until([&] { return tk::winfo_int("viewable", box) == 1; });
        // The grab has to be in place before the focus moves: the field loses the focus in the
        // next statement, and at that moment the box must already be modal.
        tk::grab_set(box);
        etest::focus(ok);
        // Gives a field that fights for the focus enough rounds to win it back before the check.
        for (int i = 0; i < 20; ++i) tk::test::pump();
        EXPECT_EQ(etest::focused(), ok.path()) << "the box keeps the keyboard";
        tk::grab_release(box);
        box.destroy();
        etest::focus(field->_wdg);  // the box gives the focus back as it closes
        etest::focus(p.entry_descr._wdg);
        EXPECT_EQ(etest::focused(), field->_wdg.path()) << "without the box the rule holds";
        // Makes the field readable again; otherwise it would pull the focus back while the next
        // field is being tried.
        etest::type(field->_wdg, "5");
        etest::focus(p.entry_descr._wdg);
    }
}

TEST(GuiPrgsRulesTest, PadsOpenAtTheFieldOnTheScreenAndConfirmThroughTheFieldRule) {
    Editors ed;
    GuiPrgs& p = *ed.prgs;
    // Moved away from the corner of the screen, where coordinates relative to the window and to
    // the screen could agree and hide a mix-up.
    tk::wm({"geometry", ed.top, "+140+90"});
    ASSERT_TRUE(tk::test::pump_until([&] { return tk::winfo_int("viewable", ed.top) == 1; }));
    tk::update();
    struct Case {
        const GuiWdg& field;
        const tk::StringVar& var;
        std::vector<std::string> keys;
        const char* after;
        bool with_dot;
    };
    // Keys work on the text already in the field. Three "del" empty "1.0", and "1", "2" then give
    // 12, which "ok" turns into 10.0. SCREWS gets a 5 appended to its default 10, and 105 falls to
    // 99. TARGET 70 meets MAX 50.0 and becomes 49.99. "esc" brings back the old speed, 0, despite
    // the 7. Only fields that take decimals get a pad with a dot.
    const Case cases[] = {
        {p.entry_after_s, p._textvar_after_s, {"del", "del", "del", "1", "2", "ok"}, "10.0", true},
        {p.entry_tol, p._textvar_tol, {"del", "del", "2", "5", "0", "ok"}, "100", false},
        {p.entry_screws, p._textvar_screws, {"5", "ok"}, "99", false},
        {p.entry_trigger_delay, p._textvar_trigger_delay, {"del", "del", "del", "1", "2", "ok"}, "12", true},
        {p.entry_trigger_speed, p._textvar_trigger_speed, {"7", "esc"}, "0", false},
        {p.entry_tqtarg, p._textvar_tqtarg, {"del", "del", "del", "del", "7", "0", "ok"}, "49.99", true},
        {p.entry_tqmin, p._textvar_tqmin, {"del", "del", "del", "3", "ok"}, "3.0", true},
    };
    for (const Case& c : cases) {
        const std::string row = c.var.name() + " " + c.after;
        etest::double_click(c.field._wdg, 3);
        // popup holds whichever popup the form opened last, so the cast also proves that this
        // field brought up a number pad.
        auto* pad = dynamic_cast<GuiNumpad*>(p.popup.get());
        ASSERT_NE(pad, nullptr) << row;
        ASSERT_TRUE(tk::test::pump_until([&] { return tk::winfo_int("viewable", pad->popup) == 1; })) << row;
        EXPECT_EQ(pad->_x, tk::winfo_int("rootx", c.field._wdg)) << row;
        // The pad starts 50 pixels below the top edge of the field, with its left edge on the
        // field's own.
        EXPECT_EQ(pad->_y, tk::winfo_int("rooty", c.field._wdg) + 50) << row;
        EXPECT_EQ(pad->_with_dot, c.with_dot) << row;
        for (const std::string& k : c.keys) etest::pad_press(*pad, k);
        EXPECT_FALSE(pad->is_open()) << row;
        EXPECT_EQ(c.var.get(), c.after) << row;
    }
    // A torque pad needs the other torques to read: no pad, nothing changes.
    CustomPopup* last = p.popup.get();
    // The closed pad of the last case is still in popup. With MIN empty the limits for TARGET
    // cannot be worked out, and an unchanged pointer shows that no new pad replaced it.
    p._textvar_tqmin.set("");
    etest::double_click(p.entry_tqtarg._wdg);
    EXPECT_EQ(p.popup.get(), last);
}

TEST(GuiPrgsRulesTest, TheKeyboardOpensBelowTheFieldAndStopsAtTheRecordLength) {
    Editors ed;
    GuiPrgs& p = *ed.prgs;
    const struct {
        const GuiWdg& field;
        const tk::StringVar& var;
        int max;
    } fields[] = {{p.entry_descr, p._textvar_descr, 31}, {p.entry_barcode, p._textvar_barcode, 16}};
    for (const auto& f : fields) {
        etest::double_click(f.field._wdg, 3);
        // Button 3 opens a number pad on the numeric fields but nothing here. The check for null
        // holds for the second field only because popup is reset at the end of the loop.
        EXPECT_EQ(p.popup, nullptr) << "only the first button opens the keyboard";
        etest::double_click(f.field._wdg, 1);
        auto* kb = dynamic_cast<GuiKeyboard*>(p.popup.get());
        ASSERT_NE(kb, nullptr);
        EXPECT_EQ(kb->_max_chars, f.max);
        EXPECT_EQ(kb->_y, tk::winfo_int("rooty", f.field._wdg) + 200);
        // Two presses more than fit, 33 for the description and 18 for the barcode; the surplus
        // must leave the text alone.
        for (int i = 0; i < f.max + 2; ++i) etest::pad_press(*kb, "q");
        EXPECT_EQ(f.var.get(), std::string(static_cast<std::size_t>(f.max), 'q'));
        etest::pad_press(*kb, "ok");
        p.popup.reset();
    }
}

}  // namespace
