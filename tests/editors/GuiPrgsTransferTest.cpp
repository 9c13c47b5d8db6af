/*
 * Checks the way of values from a program's record into the form and back. show_program loads a
 * record and from_wdgs_to_datablock commits the form, both in the current display unit, while the
 * record keeps torques in cNm x 10000 and times in thousandths. The form shows rounded text, so a
 * field nobody edited has to give back its stored value and not what its text reads as. A form
 * that cannot be committed raises FieldError, a record that cannot be shown raises RecordRefused,
 * and neither may leave half a change behind.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/editors/EditorsTestUtil.h"

namespace {

using etest::Editors;

// prind counts from 0, unlike the program numbers that show_program takes: program 5 is read with
// 4.
std::int64_t raw(const GuiPrgs& p, int prind, int id) {
    return value_to_int(p.data_blocks[static_cast<std::size_t>(prind)].get_datafield_value(id));
}

TEST(GuiPrgsTransferTest, TorquesShowInTheDisplayUnitAndTypedValuesGoBackAsWholeSteps) {
    struct Case {
        int unit;
        std::int64_t stored;   // cNm x 10000
        const char* shown;
        const char* typed;
        std::int64_t committed;
    };
    // Typed values are rounded to whole steps. 12.34567 cNm is 123456.7 steps and is stored as
    // 123457. In Nm the rounding comes before the conversion: 0.123456 becomes 0.1235 Nm, which is
    // 123500. In the last row the stored 1 is too small for the display and shows as "0.0".
    const Case cases[] = {
        {Units_e::CNM, 200000, "20.0", "12.34567", 123457},
        {Units_e::CNM, 1234567, "123.4567", "1.13", 11300},
        {Units_e::CNM, 5, "0.0005", "2.01", 20100},
        {Units_e::NM, 200000, "0.2", "0.123456", 123500},
        {Units_e::KGFCM, 200000, "2.04", "1", 98000},
        {Units_e::LBFIN, 200000, "1.77", "1", 113000},
        {Units_e::OZIN, 200000, "28.32", "1", 7100},
        {Units_e::NM, 1, "0.0", "0.57", 570000},
    };
    for (const Case& c : cases) {
        Editors ed;
        GuiPrgs& p = *ed.prgs;
        const int id = p.data_blocks[0].id_trigger_lvl;
        p.data_blocks[0].set_datafield_value(id, c.stored);
        etest::set_unit(ed, c.unit);
        // The record was changed directly, not through the form, so the program has to be loaded
        // again before its text can be compared.
        p.show_program(1);
        const std::string row = std::string(UNITS_AS_STRINGS[c.unit]) + " " + c.shown;
        EXPECT_EQ(p._textvar_trigger_lvl.get(), c.shown) << row;
        EXPECT_EQ(p.trigger_lbl_unit.cget_str("-textvariable"), ed.settings->_textvar_unit.name()) << row;
        p.from_wdgs_to_datablock(0, c.unit);
        // In the row that shows "0.0" for a stored 1, reading the text back would store 0. The
        // commit must notice that the text was not edited and keep the 1.
        EXPECT_EQ(raw(p, 0, id), c.stored) << row << ": looking is not editing";
        p._textvar_trigger_lvl.set(c.typed);
        p.from_wdgs_to_datablock(0, c.unit);
        EXPECT_EQ(raw(p, 0, id), c.committed) << row << " typed " << c.typed;
    }
}

TEST(GuiPrgsTransferTest, EveryFieldMakesTheRoundTripAndTypedFieldsTakeTheirNewValues) {
    Editors ed;
    GuiPrgs& p = *ed.prgs;
    // A reference into the vector. Later checks read committed values through it, so it relies on
    // a commit writing into the existing record.
    PrgsData& r = p.data_blocks[4];
    // The torques carry digits that the other units cannot display, such as 100001, so any value
    // taken back from the text would differ. They also keep the order MIN below TARGET below MAX,
    // without which the commit would be refused.
    const struct {
        int id;
        FieldValue v;
    } stored[] = {{r.id_descr, std::string("Caf\xe9 line 3")}, {r.id_tqtarg, std::int64_t{123457}},
                  {r.id_tqmin, std::int64_t{100001}},          {r.id_tqmax, std::int64_t{150003}},
                  {r.id_tol, std::int64_t{7}},                 {r.id_mode, std::int64_t{1}},
                  {r.id_screws, std::int64_t{42}},             {r.id_clear_after_s_on, true},
                  {r.id_clear_after_s, std::int64_t{2345}},    {r.id_barcode, std::string("SN-0042")},
                  {r.id_lowpass_on, true},                     {r.id_lowpass_freq, std::int64_t{2}},
                  {r.id_trigger_lvl, std::int64_t{33}},        {r.id_trigger_delay, std::int64_t{7}},
                  {r.id_trigger_speed, std::int64_t{999}},     {r.id_trigger_mode, std::int64_t{1}},
                  {r.id_dock, std::int64_t{7}},                {r.id_substitute_units, std::int64_t{5}},
                  {r.id_auto_trigger, false}};
    for (const auto& s : stored) r.set_datafield_value(s.id, s.v);
    const PrgsData before = r;
    // Counts through the units as consecutive integers; a unit placed outside CNM to OZIN would
    // not be covered.
    for (int unit = Units_e::CNM; unit <= Units_e::OZIN; ++unit) {
        etest::set_unit(ed, unit);
        p.show_program(5);
        p.from_wdgs_to_datablock(4, unit);
        EXPECT_EQ(p.data_blocks[4], before) << UNITS_AS_STRINGS[unit];
    }
    etest::set_unit(ed, Units_e::CNM);
    // The record holds Latin-1, where the accented letter is the single byte e9, and the form
    // holds UTF-8. The conversion runs both ways, as the commit of the new description below
    // shows.
    EXPECT_EQ(p._textvar_descr.get(), "Caf\u00e9 line 3");
    // 2345 and 7 thousandths show as 2.345 and 0.007, and a level of 33 as 0.0033. Small values
    // must appear in plain decimals because the entry filters drop the "e" of an exponent.
    EXPECT_EQ(p._textvar_after_s.get(), "2.345");
    EXPECT_EQ(p._textvar_trigger_delay.get(), "0.007");
    EXPECT_EQ(p._textvar_trigger_lvl.get(), "0.0033");
    EXPECT_EQ(p._textvar_dock.get(), "7");
    EXPECT_EQ(p._textvar_substitute_units.get(), "oz.in");

    p._textvar_descr.set("Ligne \u00e0 2");
    p._textvar_tol.set("12");
    etest::pick(p.cbox_mode._wdg, "PEAK");
    p._textvar_after_s.set("0.3");
    p.switch_clear_on->force_switch(false);
    etest::pick(p.cbox_dock._wdg, "3");
    // 9999.5 thousandths round up to 10000, which is 10.0 and still allowed.
    p._textvar_trigger_delay.set("9.9995");
    p._textvar_trigger_speed.set("1000");
    p.from_wdgs_to_datablock(4, Units_e::CNM);
    EXPECT_EQ(r.get_datafield_text(r.id_descr), "Ligne \xe0 2");
    EXPECT_EQ(raw(p, 4, r.id_tol), 12);
    EXPECT_EQ(raw(p, 4, r.id_mode), 0);
    EXPECT_EQ(raw(p, 4, r.id_clear_after_s), 300);
    EXPECT_FALSE(r.get_datafield_bool(r.id_clear_after_s_on));
    EXPECT_EQ(raw(p, 4, r.id_dock), 3);
    EXPECT_EQ(raw(p, 4, r.id_trigger_delay), 10000);
    EXPECT_EQ(raw(p, 4, r.id_trigger_speed), 1000);
    // Not edited since it was loaded, so it survives a commit that changes the fields around it.
    EXPECT_EQ(raw(p, 4, r.id_tqtarg), 123457);
}

TEST(GuiPrgsTransferTest, SwitchingTheDisplayUnitBackAndForthNeverMovesAStoredTorque) {
    Editors ed;
    GuiPrgs& p = *ed.prgs;
    PrgsData& r = p.data_blocks[0];
    r.set_datafield_value(r.id_tqtarg, std::int64_t{123456});
    r.set_datafield_value(r.id_trigger_lvl, std::int64_t{7});
    p.show_program(1);
    // The program is not loaded again between the switches. The expected text is worked out from
    // 12.3456 each time, not from the text before, so rounding that adds up over the switches
    // would be noticed.
    for (int unit : {Units_e::NM, Units_e::OZIN, Units_e::KGFCM, Units_e::LBFIN, Units_e::NM, Units_e::CNM}) {
        etest::set_unit(ed, unit);
        const double shown = unit == Units_e::CNM ? 12.3456 : convert_from_to(0, unit, 12.3456, 10000);
        EXPECT_EQ(p._textvar_tqtarg.get(), format_real(shown)) << unit;
    }
    EXPECT_EQ(p._textvar_tqtarg.get(), "12.3456");
    etest::set_unit(ed, Units_e::NM);
    // 60 cNm shows as 5.31 lbf.in. At 11.3 cNm per lbf.in that text would read back as 60.003, so
    // the expected 60.0 and 600000 mean that a typed value, too, must outlive the rounding of
    // later units.
    p._textvar_tqmax.set("0.6");  // typed in Nm: 60 cNm
    etest::set_unit(ed, Units_e::LBFIN);
    EXPECT_EQ(p._textvar_tqmax.get(), "5.31");
    etest::set_unit(ed, Units_e::CNM);
    EXPECT_EQ(p._textvar_tqmax.get(), "60.0");
    p.from_wdgs_to_datablock(0, Units_e::CNM);
    EXPECT_EQ(raw(p, 0, r.id_tqtarg), 123456);
    EXPECT_EQ(raw(p, 0, r.id_trigger_lvl), 7);
    EXPECT_EQ(raw(p, 0, r.id_tqmax), 600000);
    EXPECT_EQ(value_to_int(ed.settings->data_block.get_datafield_value(ed.settings->data_block.id_unit)), 0);

    // MIN and TARGET that show alike in Nm: clicking through them edits nothing.
    r.set_datafield_value(r.id_tqmin, std::int64_t{123000});
    // 12.3 and 12.3456 cNm both show as 0.12 Nm. Going by the text, the limit rule would see
    // TARGET equal to MIN and push it to 0.13.
    etest::set_unit(ed, Units_e::NM);
    p.show_program(1);
    EXPECT_EQ(p._textvar_tqmin.get(), p._textvar_tqtarg.get());
    // Moving along the list leaves the three torques one after another and so runs the limit rule
    // for each; the description comes last so that MAX is left as well.
    for (const GuiWdg* w : {&p.entry_tqtarg, &p.entry_tqmin, &p.entry_tqmax, &p.entry_descr}) etest::focus(w->_wdg);
    EXPECT_EQ(p._textvar_tqmin.get(), "0.12");
    const PrgsData before = r;
    p.from_wdgs_to_datablock(0, Units_e::NM);
    EXPECT_EQ(r, before);
}

TEST(GuiPrgsTransferTest, ACommitThatAFieldRefusesNamesTheFieldAndWritesNothing) {
    struct Case {
        const char* field;
        std::function<void(GuiPrgs&)> act;
    };
    // The values go in through the variables, so the caps that apply on leaving a field do not run
    // and the commit itself has to refuse them. TOLERANCE 101 would otherwise have become 100. MIN
    // 20 merely equals the default target of 20.0, which is already too much. The euro sign gets
    // past the entry this way and fails because the record's text is Latin-1.
    const Case cases[] = {
        {"TOLERANCE", [](GuiPrgs& p) { p._textvar_tol.set(""); }},
        {"TOLERANCE", [](GuiPrgs& p) { p._textvar_tol.set("101"); }},
        {"SCREWS", [](GuiPrgs& p) { p._textvar_screws.set("100"); }},
        {"CLEAR AFTER", [](GuiPrgs& p) { p._textvar_after_s.set("."); }},
        {"CLEAR AFTER", [](GuiPrgs& p) { p._textvar_after_s.set("70"); }},
        {"TRIGGER DELAY", [](GuiPrgs& p) { p._textvar_trigger_delay.set("10.5"); }},
        {"TRIGGER SPEED", [](GuiPrgs& p) { p._textvar_trigger_speed.set("1001"); }},
        {"TORQUE MIN", [](GuiPrgs& p) { p._textvar_tqmin.set(""); }},
        {"TORQUE MIN", [](GuiPrgs& p) { p._textvar_tqmin.set("20"); }},
        {"TORQUE MAX", [](GuiPrgs& p) { p._textvar_tqmax.set("19.99"); }},
        {"TORQUE MAX", [](GuiPrgs& p) { p._textvar_tqmax.set("999999999"); }},
        {"TRIGGER LEVEL", [](GuiPrgs& p) { p._textvar_trigger_lvl.set("."); }},
        {"DESCRIPTION", [](GuiPrgs& p) { p._textvar_descr.set("\u20ac price"); }},
    };
    for (const Case& c : cases) {
        Editors ed;
        GuiPrgs& p = *ed.prgs;
        // A valid edit in another field. If the commit wrote field by field, this barcode would
        // reach the record before the refusal and the comparison below would fail.
        p._textvar_barcode.set("typed first");
        c.act(p);
        const PrgsData before = p.data_blocks[0];
        try {
            p.from_wdgs_to_datablock(0, Units_e::CNM);
            ADD_FAILURE() << c.field << ": committed";
        } catch (const FieldError& e) {
            EXPECT_EQ(e.field, c.field) << e.what();
        }
        EXPECT_EQ(p.data_blocks[0], before) << c.field;
    }
}

TEST(GuiPrgsTransferTest, ABadRecordIsRefusedWholeAndTheFormKeepsWhatItShowed) {
    struct Case {
        const char* name;
        // A pointer to the member that holds the field's id, so that one loop can spoil a
        // different field in each case.
        int PrgsData::*field;
        std::int64_t value;
    };
    // Each value is one past the last valid choice: MODE and LOW PASS FREQ end at 2, SUBSTITUTE
    // UNITS at 5 and TRIGGER MODE at 1.
    const Case cases[] = {{"MODE", &PrgsData::id_mode, 3},
                          {"LOW PASS FREQ", &PrgsData::id_lowpass_freq, 3},
                          {"SUBSTITUTE UNITS", &PrgsData::id_substitute_units, 6},
                          {"TRIGGER MODE", &PrgsData::id_trigger_mode, 2}};
    for (const Case& c : cases) {
        Editors ed;
        GuiPrgs& p = *ed.prgs;
        p._textvar_descr.set("still here");
        // Includes the typed description, which is not in any record yet; a refused load must not
        // wipe it out.
        const std::vector<std::string> shown = etest::form_state(p);
        std::vector<PrgsData> blocks = p.data_blocks;
        blocks[9].set_datafield_value(blocks[9].*c.field, c.value);
        blocks[9].set_datafield_value(blocks[9].id_descr, std::string("bad one"));
        const std::vector<PrgsData> before = p.data_blocks;
        try {
            // A single bad record among 200 is enough to refuse the whole set, and the message has
            // to name the program and the field.
            p.adopt_programs(blocks, 10);
            ADD_FAILURE() << c.name << ": adopted";
        } catch (const RecordRefused& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("Program 10: ") + c.name), std::string::npos) << e.what();
        }
        EXPECT_EQ(p.data_blocks, before) << c.name;
        // Puts the bad record in place directly, since adopt_programs would not let it in. Its
        // description is valid, so "still here" can survive in the form only if the record is
        // checked before the first widget is written.
        p.data_blocks[9] = blocks[9];
        EXPECT_THROW(p.from_datablock_to_wdgs(9, Units_e::CNM), RecordRefused) << c.name;
        EXPECT_THROW(p.show_program(10), RecordRefused) << c.name;
        EXPECT_EQ(etest::form_state(p), shown) << c.name;
        EXPECT_EQ(p.get_prg_curr(), 1) << c.name;
    }
    Editors ed;
    // The numbers just outside 1 to 200, passed with records that are fine in themselves.
    for (int n : {0, 201}) EXPECT_THROW(ed.prgs->adopt_programs(ed.prgs->data_blocks, n), RecordRefused) << n;
    // A tolerance can be wrong in several ways: negative, a real number too large for an integer,
    // an integer out of range, or text. Each has to end as a refusal and not be converted into
    // some other number.
    for (FieldValue v : {FieldValue{-1.0}, FieldValue{1e30}, FieldValue{std::int64_t{70000}}, FieldValue{"ten"}}) {
        PrgsData bad;
        bad.set_datafield_value(bad.id_tol, v);
        ed.prgs->data_blocks[1] = bad;
        EXPECT_THROW(ed.prgs->show_program(2), RecordRefused) << value_to_text(v);
    }
    // The set must be complete: 64 records are refused although program 1 is among them.
    EXPECT_THROW(ed.prgs->adopt_programs(std::vector<PrgsData>(64), 1), RecordRefused);
    EXPECT_THROW(ed.prgs->show_program(0), RecordRefused);
}

TEST(GuiPrgsTransferTest, FirstPeakLocksTheLowPassFilterOffUntilAnotherModeIsPicked) {
    Editors ed;
    GuiPrgs& p = *ed.prgs;
    PrgsData& r = p.data_blocks[1];
    // Mode 2 is FIRST PEAK. The record asks for the filter and frequency 1 all the same, so the
    // form has to override what it loads.
    r.set_datafield_value(r.id_mode, std::int64_t{2});
    r.set_datafield_value(r.id_lowpass_on, true);
    r.set_datafield_value(r.id_lowpass_freq, std::int64_t{1});
    p.show_program(2);
    auto lock_state = [&] {
        return std::string(p.switch_lowpass_on->isOn ? "on" : "off") + (p.switch_lowpass_on->enabled ? "" : " locked") +
               " " + p._textvar_freq.get() + " " + p.cbox_freq._wdg.cget_str("-state");
    };
    EXPECT_EQ(lock_state(), "off locked 1400 disabled");
    // A locked switch ignores the click.
    etest::click(p.switch_lowpass_on->_wdg);
    EXPECT_FALSE(p.switch_lowpass_on->isOn);
    EXPECT_TRUE(r.get_datafield_bool(r.id_lowpass_on)) << "the lock touches only the form";
    // A commit writes what the form shows, so the lock now reaches the record: the filter goes off
    // and the frequency index falls from 1 to 0.
    p.from_wdgs_to_datablock(1, Units_e::CNM);
    EXPECT_FALSE(r.get_datafield_bool(r.id_lowpass_on));
    EXPECT_EQ(raw(p, 1, r.id_lowpass_freq), 0);
    etest::pick(p.cbox_mode._wdg, "TRACK");
    // Leaving FIRST PEAK frees the two widgets but does not switch the filter back on; that takes
    // the click below.
    EXPECT_EQ(lock_state(), "off 1400 readonly");
    etest::click(p.switch_lowpass_on->_wdg);
    EXPECT_TRUE(p.switch_lowpass_on->isOn);
    etest::pick(p.cbox_mode._wdg, "FIRST PEAK");
    EXPECT_EQ(lock_state(), "off locked 1400 disabled");
}

TEST(GuiPrgsTransferTest, PickingAProgramCommitsTheShownOneAndAFailureKeepsTheFormAndPicker) {
    Editors ed;
    GuiPrgs& p = *ed.prgs;
    p.data_blocks[6].set_datafield_value(p.data_blocks[6].id_descr, std::string("seven"));
    p._textvar_descr.set("one");
    // The handler commits the shown program 1 before it loads program 7, so "one" ends up in
    // data_blocks[0].
    etest::pick(p.cbox_pr, "7");
    EXPECT_EQ(p.get_prg_curr(), 7);
    EXPECT_EQ(p._textvar_descr.get(), "seven");
    EXPECT_EQ(p.data_blocks[0].get_datafield_text(p.data_blocks[0].id_descr), "one");

    p._textvar_descr.set("seven changed");
    p._textvar_tqmin.set("");
    // The description could be committed but the empty TORQUE MIN cannot. The pick has already put
    // 3 into the picker, so the form has to set it back to 7.
    etest::pick(p.cbox_pr, "3");
    EXPECT_EQ(p.get_prg_curr(), 7);
    EXPECT_EQ(p._textvar_pr.get(), "7");
    EXPECT_EQ(p._textvar_descr.get(), "seven changed");
    EXPECT_EQ(p.data_blocks[6].get_datafield_text(p.data_blocks[6].id_descr), "seven") << "nothing half-committed";
    ASSERT_EQ(ed.dialogs.calls.size(), 1u);
    EXPECT_EQ(ed.dialogs.calls[0].icon, MSG_ERROR);
    EXPECT_NE(ed.dialogs.calls[0].message.find("TORQUE MIN"), std::string::npos) << ed.dialogs.calls[0].message;

    // The other way to fail: program 7 can be committed once TORQUE MIN reads again, but program 3
    // has a mode that cannot be shown. The form must again stay on 7, with a second error box.
    p.data_blocks[2].set_datafield_value(p.data_blocks[2].id_mode, std::int64_t{9});
    p._textvar_tqmin.set("1");
    etest::pick(p.cbox_pr, "3");
    EXPECT_EQ(p.get_prg_curr(), 7);
    EXPECT_EQ(p._textvar_pr.get(), "7");
    EXPECT_EQ(p._textvar_descr.get(), "seven changed");
    EXPECT_EQ(ed.dialogs.calls.size(), 2u);
}

TEST(GuiPrgsTransferTest, TwoHundredProgramsViewedInEveryUnitComeBackByteForByte) {
    Editors ed;
    SettingsData settings;
    settings.set_datafield_value(settings.id_prgcurr, std::int64_t{1});
    std::vector<PrgsData> blocks(200);
    for (int i = 0; i < 200; ++i) {
        PrgsData& r = blocks[static_cast<std::size_t>(i)];
        const std::int64_t k = i;
        r.set_datafield_value(r.id_descr, "Program " + std::to_string(i + 1) + (i % 3 ? "" : " \xe9t\xe9"));
        // The torque ranges do not overlap: MIN stays below 51000, TARGET lies between 60001 and
        // 960000, and MAX starts at 1000003. Program 2 gets 8919, 164730 and 1000016. The order
        // therefore holds for all 200 programs and no commit is refused.
        r.set_datafield_value(r.id_tqmin, 1000 + k * 7919 % 50000);
        r.set_datafield_value(r.id_tqtarg, 60001 + k * 104729 % 900000);
        r.set_datafield_value(r.id_tqmax, 1000003 + k * 13);
        r.set_datafield_value(r.id_trigger_lvl, 3 + k * 1237);
        // The remainders take the fields through their whole allowed range, here 0 to 100, both
        // ends included.
        r.set_datafield_value(r.id_tol, k % 101);
        r.set_datafield_value(r.id_mode, k % 3);
        r.set_datafield_value(r.id_screws, k % 100);
        r.set_datafield_value(r.id_clear_after_s_on, i % 2 == 0);
        r.set_datafield_value(r.id_clear_after_s, k * 37 % 10001);
        r.set_datafield_value(r.id_barcode, "BC" + std::to_string(i * 31));
        // FIRST PEAK programs keep the filter off, as the unit does.
        r.set_datafield_value(r.id_lowpass_on, i % 4 == 1 && k % 3 != 2);
        // Merely viewing a FIRST PEAK program commits frequency 0, so any other number here would
        // change the bytes. Program 6 has mode 2 and gets 0; program 5 has mode 1 and gets 1.
        r.set_datafield_value(r.id_lowpass_freq, k % 3 != 2 ? (k / 3) % 3 : 0);
        r.set_datafield_value(r.id_trigger_delay, k * 53 % 10001);
        r.set_datafield_value(r.id_trigger_speed, k * 5 % 1001);
        r.set_datafield_value(r.id_trigger_mode, k % 2);
        r.set_datafield_value(r.id_dock, 1 + k % 9);
        r.set_datafield_value(r.id_substitute_units, k % 6);
        r.set_datafield_value(r.id_auto_trigger, i % 5 != 0);
    }
    // Packed before the editors see the records, as the reference for the comparison at the end.
    const Bytes start = etest::packed(blocks);
    load_configuration(*ed.prgs, *ed.settings, settings, blocks);
    for (int unit = Units_e::CNM; unit <= Units_e::OZIN; ++unit) {
        etest::set_unit(ed, unit);
        // Picks 2, 3 and so on up to 200 and then 1. Each pick commits the program shown before
        // it, and the round ends on program 1, ready for the next unit.
        for (int n = 1; n <= 200; ++n) etest::pick(ed.prgs->cbox_pr, std::to_string(n % 200 + 1));
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(ed.dialogs.calls.empty()) << ed.dialogs.calls.front().message;
    // The program still on the form has not been committed since it was last picked; this writes
    // it back before the records are packed again.
    commit_configuration(*ed.prgs, *ed.settings);
    EXPECT_EQ(etest::packed(ed.prgs->data_blocks), start);
}

}  // namespace
