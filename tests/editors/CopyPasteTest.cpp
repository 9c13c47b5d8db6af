/*
 * Drives the dialog that copies one program's record over another one or over the rest, and checks
 * its wording, its place on the screen and what data_blocks holds afterwards. The tests work on
 * fresh Editors: open_dialog invokes the form's button, the test sets the mode or target, and OK
 * or Cancel ends the run. Confirmations are answered from ed.dialogs.answers, which must be filled
 * before OK is invoked, and ed.dialogs.calls keeps the boxes in the order they appeared. Program n
 * is stored at index n - 1, so program 5 is data_blocks[4].
 */
#include <gtest/gtest.h>

#include "editors/CopyPastePopup.h"
#include "tests/editors/EditorsTestUtil.h"

namespace {

using etest::Editors;

// Returns the popup the form itself owns, so the button's command must have filled
// copy_paste_popup by the end of the pump.
CopyPastePopup& open_dialog(GuiPrgs& p) {
    p.btn_copy_paste.call({"invoke"});
    tk::test::pump();
    return *p.copy_paste_popup;
}

TEST(CopyPasteTest, TheDialogOffersEveryOtherProgramAsTarget) {
    struct Case {
        int shown;
        const char* first;
        const char* last;
        const char* offered;
    };
    // The first, the last and a middle program. The shown number is left out, so with 1 shown the
    // list runs from 2 to 200 and offers 2, while with 57 shown both ends stay 1 and 200.
    for (const Case& c : {Case{1, "2", "200", "2"}, Case{200, "1", "199", "1"}, Case{57, "1", "200", "1"}}) {
        Editors ed;
        GuiPrgs& p = *ed.prgs;
        p.show_program(c.shown);
        CopyPastePopup& d = open_dialog(p);
        const std::string n = std::to_string(c.shown);
        EXPECT_EQ(tk::wm({"title", d.popup}).str(), "Copy-Paste Program");
        EXPECT_EQ(d.radio1.cget_str("-text"), "Copy Program " + n + " to Program");
        EXPECT_EQ(d.radio2.cget_str("-text"), "Copy Program " + n + " to all programs");
        EXPECT_EQ(d.radio1.cget_str("-style"), "White.TRadiobutton");
        const std::vector<std::string> targets = d.target_cbox.cget("-values").to_strings();
        ASSERT_EQ(targets.size(), 199u) << n;
        EXPECT_EQ(targets.front(), c.first);
        EXPECT_EQ(targets.back(), c.last);
        // For 57, the size and both ends would also fit a list that lacks some other number, so
        // the absence is checked by itself.
        EXPECT_EQ(std::count(targets.begin(), targets.end(), n), 0);
        EXPECT_EQ(d.target_program_var.get(), c.offered);
        EXPECT_EQ(d.copy_mode.get(), 1);
        // Tk grants a grab only on a viewable window, so the test waits for it instead of relying
        // on one pump.
        EXPECT_TRUE(tk::test::pump_until([&] { return tk::grab_current() == d.popup.path(); }));
        d.btn_cancel.call({"invoke"});
        EXPECT_FALSE(d.is_open());
        EXPECT_EQ(tk::grab_current(), "");
    }
}

// The dialog's centre, not its top-left corner, stands over the centre of the
// editor's panel.
TEST(CopyPasteTest, TheDialogOpensCentredOverThePanel) {
    Editors ed;
    GuiPrgs& p = *ed.prgs;
    tk::wm({"geometry", ed.top, "+40+30"});
    tk::test::pump();
    CopyPastePopup& d = open_dialog(p);
    // Before the window is mapped, its root coordinates and size are not the final ones.
    ASSERT_TRUE(tk::test::pump_until([&] { return tk::winfo_int("viewable", d.popup) == 1; }));
    tk::test::pump();
    // Integer halving drops half a pixel for an odd width or height, which is why the comparisons
    // below allow a difference of 1.
    const auto centre = [](const tk::Widget& w, const char* pos, const char* size) {
        return tk::winfo_int(pos, w) + tk::winfo_int(size, w) / 2;
    };
    EXPECT_NEAR(centre(d.popup, "rootx", "width"), centre(p.root, "rootx", "width"), 1);
    EXPECT_NEAR(centre(d.popup, "rooty", "height"), centre(p.root, "rooty", "height"), 1);
    d.btn_cancel.call({"invoke"});
}

TEST(CopyPasteTest, OneTargetGetsAnIndependentCopyOfWhatTheFormShows) {
    Editors ed;
    GuiPrgs& p = *ed.prgs;
    p.show_program(3);
    p._textvar_descr.set("typed, not committed");
    p._textvar_barcode.set("BC-3");
    // Taken after the typing, yet still without it: the two texts are only in the form until OK
    // commits them.
    const std::vector<PrgsData> before = p.data_blocks;
    CopyPastePopup& d = open_dialog(p);
    etest::pick(d.target_cbox, "5");
    // The first OK is answered with No and the second with Yes. The success message is the third
    // box, hence three calls in total.
    ed.dialogs.answers = {ANSWER_NO, ANSWER_YES};
    d.btn_ok.call({"invoke"});
    EXPECT_TRUE(d.is_open()) << "No keeps the dialog";
    // After No even the source stays uncommitted, since the typed description would otherwise show
    // up as a difference in data_blocks[2].
    EXPECT_EQ(p.data_blocks, before);
    d.btn_ok.call({"invoke"});
    EXPECT_FALSE(d.is_open());
    ASSERT_EQ(ed.dialogs.calls.size(), 3u);
    EXPECT_EQ(ed.dialogs.calls[0].title, "Confirm Copy");
    EXPECT_EQ(ed.dialogs.calls[0].message,
              "All parameter values of Program 5 will be replaced with those of Program 3. Continue?");
    EXPECT_EQ(ed.dialogs.calls[2].title, "Success");
    EXPECT_EQ(ed.dialogs.calls[2].message, "Program parameters have been copied.");

    EXPECT_EQ(p.data_blocks[4], p.data_blocks[2]);
    EXPECT_EQ(p.data_blocks[4].get_datafield_text(p.data_blocks[4].id_descr), "typed, not committed");
    // Source and target are left out because both differ from the snapshot: program 3 by the
    // commit, program 5 by the copy.
    for (std::size_t i = 0; i < 200; ++i)
        if (i != 2 && i != 4) {
            EXPECT_EQ(p.data_blocks[i], before[i]) << i;
        }
    // Commits a new description to the source after the copy. The target keeps the earlier text,
    // which it could not do if the two records shared their data.
    p._textvar_descr.set("source changed");
    p.from_wdgs_to_datablock(2, Units_e::CNM);
    EXPECT_EQ(p.data_blocks[4].get_datafield_text(p.data_blocks[4].id_descr), "typed, not committed");
    etest::pick(p.cbox_pr, "5");
    EXPECT_EQ(p._textvar_barcode.get(), "BC-3");
}

TEST(CopyPasteTest, AllOtherProgramsGetCopiesOfTheirOwn) {
    Editors ed;
    GuiPrgs& p = *ed.prgs;
    p.show_program(8);
    p._textvar_tol.set("42");
    CopyPastePopup& d = open_dialog(p);
    d.radio2.call({"invoke"});
    etest::pick(d.target_cbox, "9");  // ignored in this mode
    EXPECT_EQ(d.copy_mode.get(), 2);
    ed.dialogs.answers = {ANSWER_YES};
    d.btn_ok.call({"invoke"});
    EXPECT_EQ(ed.dialogs.calls.at(0).message,
              "All parameter values of all programs (1-200) will be replaced with those of Program 8. Continue?");
    // The source is compared with itself here too, which does no harm. What counts is that the
    // other 199 carry the 42 that was only typed, not committed, before OK.
    for (const PrgsData& r : p.data_blocks) EXPECT_EQ(r, p.data_blocks[7]);
    // A write to one copy must reach neither a sibling copy, program 2, nor the source, program 8.
    p.data_blocks[0].set_datafield_value(p.data_blocks[0].id_tol, std::int64_t{1});
    EXPECT_EQ(value_to_int(p.data_blocks[1].get_datafield_value(p.data_blocks[1].id_tol)), 42);
    EXPECT_EQ(value_to_int(p.data_blocks[7].get_datafield_value(p.data_blocks[7].id_tol)), 42);
}

TEST(CopyPasteTest, AFormThatDoesNotCommitCopiesNothingAndSaysSo) {
    Editors ed;
    GuiPrgs& p = *ed.prgs;
    // An empty torque target cannot be read as a number, so the commit that precedes the copy
    // fails. The question is still asked first, which makes the error the second box.
    p._textvar_tqtarg.set("");
    const std::vector<PrgsData> before = p.data_blocks;
    CopyPastePopup& d = open_dialog(p);
    ed.dialogs.answers = {ANSWER_YES};
    d.btn_ok.call({"invoke"});
    EXPECT_TRUE(d.is_open());
    EXPECT_EQ(p.data_blocks, before);
    ASSERT_EQ(ed.dialogs.calls.size(), 2u);
    EXPECT_EQ(ed.dialogs.calls[1].icon, MSG_ERROR);
    EXPECT_NE(ed.dialogs.calls[1].message.find("TORQUE TARGET"), std::string::npos);
    d.on_cancel();

    // After a refused selection the source is still the program the form shows.
    etest::pick(p.cbox_pr, "4");
    // Picking 4 has to commit program 1 first, and the empty target still prevents that. The
    // picker returns to 1, and a dialog opened now must take 1 as its source, not the refused 4.
    EXPECT_EQ(p._textvar_pr.get(), "1");
    EXPECT_EQ(open_dialog(p).current_program, 1);
}

}  // namespace
