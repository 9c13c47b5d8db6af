/*
 * Exercises the settings panel together with the program form, through real widget events and text
 * variables, and compares three views of one state: the texts shown, the numbers in the data block
 * and the unit in use. Data goes from a record to the panel with adopt_settings and back with
 * from_wdgs_to_datablock, while load_configuration and commit_configuration do this for both
 * editors at once. A recurring rule is all or nothing: a refused load, unit change or commit must
 * leave record and panel as they were. The tests build their own Editors, so no panel state passes
 * from one test to the next.
 */
#include <gtest/gtest.h>

#include "tests/editors/EditorsTestUtil.h"

namespace {

using etest::Editors;

// The field ids are int members of the record itself, so a pointer to member picks the id and the
// record then looks up the value stored under it.
std::int64_t field(const GuiSettings& s, int SettingsData::*id) {
    return value_to_int(s.data_block.get_datafield_value(s.data_block.*id));
}

// Flattens the panel into 19 strings so that one comparison covers it: eight texts, five switches,
// then an ADC and torque pair for each of three rows. The expected lists in the tests depend on
// this order.
std::vector<std::string> panel_state(const GuiSettings& s) {
    std::vector<std::string> out;
    for (const tk::StringVar* v : {&s._textvar_model, &s._textvar_serialnum, &s._textvar_cycles, &s._textvar_unit,
                                   &s._textvar_reset, &s._textvar_barcode, &s._textvar_passcode, &s._textvar_lang})
        out.push_back(v->get());
    for (const auto* sw : {s.switch_passcode.get(), s.switch_tqmode.get(), s.switch_showstats.get(),
                           s.switch_blockonusbmissing.get(), s.switch_dockenable_on.get()})
        out.push_back(sw->isOn ? "on" : "off");
    for (std::size_t i = 0; i < 3; ++i) {
        out.push_back(s._textvars_fatc_adc[i].get());
        out.push_back(s._textvars_fatc_tq[i].get());
    }
    return out;
}

TEST(GuiSettingsTest, NewPanelShowsTheRecordDefaults) {
    Editors ed(false);
    const GuiSettings& s = *ed.settings;
    EXPECT_EQ(panel_state(s), (std::vector<std::string>{"DEFAULT MODEL", "00000", "0", "cNm", "OFF", "OFF", "0000",
                                                        "ENGLISH", "off", "off", "off", "off", "off", "0", "0.0", "0",
                                                        "0.0", "0", "0.0"}));
    EXPECT_EQ(s.get_current_unit(), 0);
    EXPECT_EQ(s._current_unit, 0);
    // The trailing blank belongs to the value; the round trip below expects it in the shown text
    // too.
    EXPECT_EQ(s.language_values[2], "GERMAN ");
    // The labels share the unit's variable by name, so setting that one variable changes them all.
    for (const tk::Widget& u : s.lbls_fatc_unit) EXPECT_EQ(u.cget_str("-textvariable"), s._textvar_unit.name());
}

TEST(GuiSettingsTest, RecordAndPanelMakeTheRoundTrip) {
    Editors ed;
    GuiSettings& s = *ed.settings;
    SettingsData rec;
    // The model string holds the single byte FC, which the panel must show as the character U+00FC
    // and turn back into the same byte. Raw torque 200000 is 0.2 Nm, as the unit test below shows,
    // and so 1.77 in lbf.in.
    const struct {
        int SettingsData::*id;
        FieldValue v;
    } fields[] = {{&SettingsData::id_passcode_on, true},     {&SettingsData::id_showstats, true},
                  {&SettingsData::id_td_modelstring, std::string("T\xfc-900")},
                  {&SettingsData::id_td_serial, std::string("A1")}, {&SettingsData::id_td_errcycles, std::int64_t{123}},
                  {&SettingsData::id_unit, std::int64_t{3}},  {&SettingsData::id_resettype, std::int64_t{2}},
                  {&SettingsData::id_barcode_mode, std::int64_t{1}}, {&SettingsData::id_passcode, std::int64_t{7}},
                  {&SettingsData::id_language, std::int64_t{2}}, {&SettingsData::id_td_fatc_Tq_0, std::int64_t{200000}},
                  {&SettingsData::id_td_fatc_AD_2, std::int64_t{65535}}};
    for (const auto& f : fields) rec.set_datafield_value(rec.*f.id, f.v);
    int calls = 0;
    s.set_unit_selection_cb([&](int, int) { ++calls; });
    s.adopt_settings(rec);
    EXPECT_EQ(calls, 0) << "a load calls no unit callback";
    EXPECT_EQ(s._current_unit, 3);
    EXPECT_EQ(s.get_current_unit(), 3);
    EXPECT_EQ(panel_state(s), (std::vector<std::string>{"T\u00fc-900", "A1", "123", "lbf.in", "ON PROG", "ON SN",
                                                        "0007", "GERMAN ", "on", "off", "on", "off", "off", "0",
                                                        "1.77", "0", "0.0", "65535", "0.0"}));
    s.from_wdgs_to_datablock();
    // The shown 1.77 lbf.in is rounded and equals only about 0.19998 Nm. Whole-record equality
    // therefore also checks that display rounding does not reach the stored torque.
    EXPECT_EQ(s.data_block, rec);
    // Any passcode its field holds is shown (padded to four) and kept as it is.
    for (auto [value, text] : {std::pair{0LL, "0000"}, std::pair{123LL, "0123"}, std::pair{9999LL, "9999"},
                               std::pair{12345LL, "12345"}, std::pair{4294967295LL, "4294967295"}}) {
        rec.set_datafield_value(rec.id_passcode, std::int64_t{value});
        s.adopt_settings(rec);
        EXPECT_EQ(s._textvar_passcode.get(), text);
        s.from_wdgs_to_datablock();
        EXPECT_EQ(s.data_block, rec) << text;
    }
}

TEST(GuiSettingsTest, ABadRecordIsRefusedWholeAndThePanelKeepsWhatItShowed) {
    struct Case {
        const char* name;
        int SettingsData::*id;
        std::int64_t value;
    };
    for (const Case& c :
         {Case{"UNIT", &SettingsData::id_unit, 5}, Case{"RESET", &SettingsData::id_resettype, 3},
          Case{"BARCODE MODE", &SettingsData::id_barcode_mode, 3}, Case{"LANGUAGE", &SettingsData::id_language, 6},
          Case{"PASSCODE", &SettingsData::id_passcode, 4294967296LL}}) {
        Editors ed;
        GuiSettings& s = *ed.settings;
        SettingsData rec;
        // A valid new model name travels with the one bad value, so a load that applied fields
        // before checking them all would show up as a changed panel.
        rec.set_datafield_value(rec.id_td_modelstring, std::string("NEW"));
        rec.set_datafield_value(rec.*c.id, c.value);
        const std::vector<std::string> shown = panel_state(s);
        const SettingsData before = s.data_block;
        try {
            s.adopt_settings(rec);
            ADD_FAILURE() << c.name;
        } catch (const RecordRefused& e) {
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
            if (c.id == &SettingsData::id_passcode) {
                EXPECT_EQ(std::string(e.what()).find("4294967296"), std::string::npos) << "the passcode is never shown";
            }
        }
        // Program numbers are checked too, and 0 is refused below. Setting 1 leaves the bad
        // settings field as the reason for this refusal.
        rec.set_datafield_value(rec.id_prgcurr, std::int64_t{1});
        EXPECT_THROW(load_configuration(*ed.prgs, s, rec, ed.prgs->data_blocks), RecordRefused) << c.name;
        EXPECT_EQ(s.data_block, before) << c.name;
        EXPECT_EQ(panel_state(s), shown) << c.name;
    }
    Editors ed;
    // Here the settings are acceptable and only the program number is out of range. Unit 1 would
    // become visible if the settings were adopted before that number was checked.
    for (std::int64_t n : {0, 201}) {
        SettingsData rec;
        rec.set_datafield_value(rec.id_prgcurr, n);
        rec.set_datafield_value(rec.id_unit, std::int64_t{1});
        EXPECT_THROW(load_configuration(*ed.prgs, *ed.settings, rec, ed.prgs->data_blocks), RecordRefused) << n;
        EXPECT_EQ(ed.settings->get_current_unit(), 0);
    }
}

TEST(GuiSettingsTest, PickingAUnitConvertsEveryTorqueOrNothing) {
    Editors ed;
    GuiSettings& s = *ed.settings;
    GuiPrgs& p = *ed.prgs;
    // Writing to the data block does not by itself serve as the panel's text here;
    // show_tool_fields brings the raw value into the torque field before the unit is picked.
    s.data_block.set_datafield_value(s.data_block.id_td_fatc_Tq_1, std::int64_t{200000});
    s.show_tool_fields();
    std::vector<std::pair<int, int>> seen;
    // The pair is recorded before change_unit runs, so an attempt that is then refused is recorded
    // as well.
    s.set_unit_selection_cb([&](int from, int to) {
        seen.emplace_back(from, to);
        p.change_unit(from, to);
    });
    s.set_unit_selection_cb({});  // an empty callback keeps the one before
    etest::pick(s.cbox_unit._wdg, "Nm");
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(field(s, &SettingsData::id_unit), 1);
    EXPECT_EQ(s._current_unit, 1);
    EXPECT_EQ(p._textvar_tqtarg.get(), "0.2");
    EXPECT_EQ(p._textvar_trigger_lvl.get(), "0.15");
    EXPECT_EQ(p.tqmax_lbl_unit.cget_str("-textvariable"), s._textvar_unit.name());
    EXPECT_EQ(s._textvars_fatc_tq[1].get(), "0.2");
    // Picking the same unit again still reaches the callback, with equal from and to.
    etest::pick(s.cbox_unit._wdg, "Nm");
    EXPECT_EQ(seen.back(), (std::pair{1, 1}));

    // An empty minimum cannot be converted, so the whole change is undone: unit text, record,
    // current unit and the torques of both editors stay at Nm, and one dialog names the field.
    p._textvar_tqmin.set("");
    etest::pick(s.cbox_unit._wdg, "oz.in");
    EXPECT_EQ(s._textvar_unit.get(), "Nm");
    EXPECT_EQ(field(s, &SettingsData::id_unit), 1);
    EXPECT_EQ(s._current_unit, 1);
    EXPECT_EQ(p._textvar_tqtarg.get(), "0.2");
    EXPECT_EQ(s._textvars_fatc_tq[1].get(), "0.2");
    ASSERT_EQ(ed.dialogs.calls.size(), 1u);
    EXPECT_NE(ed.dialogs.calls[0].message.find("TORQUE MIN"), std::string::npos);
}

TEST(GuiSettingsTest, PickingTheUnitAlreadyShownLeavesEveryTorqueTextAsTyped) {
    // An empty MIN is being typed: there is nothing to convert, so nothing to refuse either.
    for (const char* min_text : {"0.5", ""})
    for (int unit = Units_e::CNM; unit <= Units_e::OZIN; ++unit) {
        SCOPED_TRACE(std::string(UNITS_AS_STRINGS[unit]) + ", MIN \"" + min_text + "\"");
        Editors ed;
        GuiPrgs& p = *ed.prgs;
        // The unit is set before the texts are typed, because a real change of unit would convert
        // them. A new panel already starts in cNm.
        if (unit != Units_e::CNM) etest::set_unit(ed, unit);
        p._textvar_tqtarg.set("12.345");
        p._textvar_trigger_lvl.set("0.005");
        p._textvar_tqmin.set(min_text);
        const std::vector<std::string> before = etest::form_state(p);
        // With equal units nothing may be reformatted, and the empty minimum must not raise the
        // dialog that a real conversion raises.
        etest::set_unit(ed, unit);
        EXPECT_EQ(etest::form_state(p), before);
        EXPECT_EQ(ed.settings->get_current_unit(), unit);
        EXPECT_TRUE(ed.dialogs.calls.empty());
    }
}

TEST(GuiSettingsTest, ThePasscodeHoldsDigitsOnlyHoweverTheTextComesIn) {
    Editors ed;
    GuiSettings& s = *ed.settings;
    const tk::Widget entry = s.entry_passcode._wdg;
    // Typed keys are judged one at a time, so the letter, blank, minus and dot drop out and the
    // digits around them stay.
    etest::retype(entry, "1a -.2345");
    EXPECT_EQ(s._textvar_passcode.get(), "12345") << "no limit on the number of digits";
    // BackSpace takes the 5, Left and Home only move the cursor, and Delete then takes the 1,
    // leaving 234 with the cursor at the front. That is why the paste below lands before it and
    // gives 45234.
    for (const char* k : {"BackSpace", "Left", "Home", "Delete"}) etest::key(entry, k);
    EXPECT_EQ(s._textvar_passcode.get(), "234");
    entry.call({"insert", "end", "4x"});  // a paste with a letter: refused whole
    EXPECT_EQ(s._textvar_passcode.get(), "234");
    tk::call({"clipboard", "clear"});
    tk::call({"clipboard", "append", "45"});
    tk::event_generate(entry, "<<Paste>>");
    tk::test::pump();
    EXPECT_EQ(s._textvar_passcode.get(), "45234");
    entry.call({"insert", "end", "456"});
    EXPECT_EQ(s._textvar_passcode.get(), "45234456");
    // The result would be 4523445699, above the limit of 4294967295, so the insertion is refused
    // whole.
    entry.call({"insert", "end", "99"});  // more than its unsigned 32-bit field holds
    EXPECT_EQ(s._textvar_passcode.get(), "45234456");
    s._textvar_passcode.set("7a8");
    EXPECT_EQ(s._textvar_passcode.get(), "78") << "a program write keeps the digits";
    // Tk can set an entry's validation to none by itself, for instance when its variable is
    // written during validation, and later keys would then go unchecked.
    EXPECT_EQ(entry.cget_str("-validate"), "key") << "validation stays on";

    // Fewer than four characters hold the focus, Tab included, switch on or
    // off; four or more let it go, leading zeros counted.
    for (bool on : {false, true}) {
        s.switch_passcode->force_switch(on);
        etest::retype(entry, "12");
        etest::key(entry, "Tab");
        EXPECT_EQ(etest::focused(), entry.path());
        etest::focus(ed.prgs->entry_descr._wdg);
        EXPECT_EQ(etest::focused(), entry.path());
        // Holding the focus is not the only guard: storing the panel also refuses a passcode that
        // is too short.
        EXPECT_THROW(s.from_wdgs_to_datablock(), FieldError);
        etest::type(entry, "34");
        etest::focus(ed.prgs->entry_descr._wdg);
        EXPECT_EQ(etest::focused(), ed.prgs->entry_descr._wdg.path());
    }
    for (const char* text : {"0012", "12345"}) {
        etest::retype(entry, text);
        etest::focus(ed.prgs->entry_descr._wdg);
        EXPECT_EQ(etest::focused(), ed.prgs->entry_descr._wdg.path()) << text;
    }
    s.from_wdgs_to_datablock();
    EXPECT_EQ(field(s, &SettingsData::id_passcode), 12345);
    // This is the text that ESC must bring back after the pad has changed it.
    etest::retype(entry, "1234");

    // The pad: digits append, ESC restores, OK on empty stays, OK caps at 9999.
    etest::double_click(entry, 2);
    ASSERT_NE(s.popup, nullptr);
    EXPECT_EQ(s.popup->_x, tk::winfo_int("rootx", entry));
    EXPECT_FALSE(s.popup->_with_dot);
    // Five digits are accepted while the pad is open; the cap applies only at OK, where 98765
    // below becomes 9999. Typing in the entry has no such cap, as the stored 12345 shows.
    etest::pad_press(*s.popup, "5");
    EXPECT_EQ(s._textvar_passcode.get(), "12345");
    etest::pad_press(*s.popup, "esc");
    EXPECT_EQ(s._textvar_passcode.get(), "1234");
    etest::double_click(entry);
    // Four deletions empty the field, and OK then raises an error and leaves the pad open for new
    // digits.
    for (const char* k : {"del", "del", "del", "del"}) etest::pad_press(*s.popup, k);
    EXPECT_THROW(etest::pad_press(*s.popup, "ok"), tk::Error);
    EXPECT_TRUE(s.popup->is_open());
    for (const char* k : {"9", "8", "7", "6", "5", "ok"}) etest::pad_press(*s.popup, k);
    EXPECT_FALSE(s.popup->is_open());
    EXPECT_EQ(s._textvar_passcode.get(), "9999");
}

TEST(GuiSettingsTest, ACommitThatFailsChangesNoRecord) {
    Editors ed;
    GuiSettings& s = *ed.settings;
    ed.prgs->show_program(12);
    // This gives the settings a pending change of their own, so a commit that stored them before
    // finding the empty tolerance would alter the record.
    s.switch_showstats->force_switch(true);
    ed.prgs->_textvar_tol.set("");
    const SettingsData before = s.data_block;
    EXPECT_THROW(commit_configuration(*ed.prgs, s), FieldError);
    EXPECT_EQ(s.data_block, before);
    ed.prgs->_textvar_tol.set("5");
    commit_configuration(*ed.prgs, s);
    EXPECT_EQ(field(s, &SettingsData::id_prgcurr), 12);
    EXPECT_EQ(field(s, &SettingsData::id_showstats), 1);
    // Programs count from 1 and the blocks from 0, so program 12 is stored in block 11.
    EXPECT_EQ(value_to_int(ed.prgs->data_blocks[11].get_datafield_value(ed.prgs->data_blocks[11].id_tol)), 5);
}

}  // namespace
