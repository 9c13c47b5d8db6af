/*
 * Checks the program form as it stands before anyone edits it: its default values, the place of
 * captions and fields, the alignment of units and a font for the copy button's symbol. Placement
 * is read back from Tk through grid and winfo and compared with the form's own lists, wdgs and
 * lbls_strings, whose order is part of what is tested. Fonts are looked up in fontconfig, since
 * the text of a widget does not tell whether its glyph can be drawn.
 */
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include "tests/editors/EditorsTestUtil.h"

namespace {

TEST(GuiPrgsTest, NewEditorShowsProgramOneWithDefaults) {
    // Passing false leaves out connect_editors, so the values below, the unit "cNm" included, are
    // there without the settings editor being wired to the form.
    etest::Editors ed(false);
    GuiPrgs& p = *ed.prgs;
    EXPECT_EQ(p.get_prg_curr(), 1);
    EXPECT_EQ(p._textvar_pr.get(), "1");
    const struct {
        const tk::StringVar& var;
        const char* text;
    } shown[] = {{p._textvar_descr, ""},       {p._textvar_tqtarg, "20.0"},     {p._textvar_tqmin, "0.0"},
                 {p._textvar_tqmax, "50.0"},   {p._textvar_tol, "10"},          {p._textvar_mode, "PEAK"},
                 {p._textvar_screws, "10"},    {p._textvar_after_s, "1.0"},     {p._textvar_barcode, ""},
                 {p._textvar_freq, "1400"},    {p._textvar_dock, "1"},          {p._textvar_substitute_units, "OFF"},
                 {p._textvar_trigger_lvl, "15.0"}, {p._textvar_trigger_mode, "Tq >0"},
                 {p._textvar_trigger_delay, "1.0"}, {p._textvar_trigger_speed, "0"}, {p._textvar_lblunit, "cNm"}};
    for (const auto& s : shown) EXPECT_EQ(s.var.get(), s.text) << s.var.name();
    EXPECT_FALSE(p.switch_clear_on->isOn);
    EXPECT_FALSE(p.switch_lowpass_on->isOn);
    EXPECT_TRUE(p.switch_auto_trigger->isOn);
    // The blank after ON belongs to the text of the switch, so the comparison includes it.
    EXPECT_EQ(p.switch_auto_trigger->_wdg.cget_str("-text"), "ON ");
}

}  // namespace

namespace {

std::string grid_of(const tk::Widget& w) {
    auto info = tk::call({"grid", "info", w}).to_strings();
    std::string row, col;
    // Tk answers with a flat list of names and values, walked here in pairs. A widget that is not
    // in a grid gives an empty list, and the result is then just ",".
    for (size_t i = 0; i + 1 < info.size(); i += 2) {
        if (info[i] == "-row") row = info[i + 1];
        if (info[i] == "-column") col = info[i + 1];
    }
    return row + "," + col;
}

// The form's row of a widget placed in an inner frame of the form.
std::string form_row(const GuiPrgs& p, tk::Widget w) {
    while (w.parent().valid() && !(w.parent() == p.wdg_container)) w = w.parent();
    // The loop has climbed to the ancestor that sits directly in wdg_container. Its cell is the
    // form's row, whereas the cell of the field itself would only tell its place inside the inner
    // frame.
    return grid_of(w);
}

TEST(GuiPrgsTest, PickerCaptionsAndFieldsStandWhereTheFormPutsThem) {
    etest::Editors ed(false);
    const GuiPrgs& p = *ed.prgs;
    const std::vector<std::string> values = p.cbox_pr.cget("-values").to_strings();
    ASSERT_EQ(values.size(), 200u);
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], std::to_string(i + 1));
    EXPECT_EQ(p.cbox_pr.cget_str("-state"), "readonly");
    EXPECT_EQ(p.btn_copy_paste.cget_str("-text"), "\u29C9");
    EXPECT_EQ(p.lbl_pr.cget_str("-text"), "PROGRAM");

    const PrgsData& r = p.data_blocks[0];
    // The expected order of p.wdgs. rows below runs in parallel: the clear switch and its time
    // share row 7, the filter switch and its frequency row 9, and the last four trigger fields row
    // 13. A field added to the form needs an entry in both lists at the same position.
    const std::vector<int> ids = {r.id_descr, r.id_tqtarg, r.id_tqmin, r.id_tqmax, r.id_tol,
                                  r.id_mode, r.id_screws, r.id_clear_after_s_on, r.id_clear_after_s, r.id_barcode,
                                  r.id_lowpass_on, r.id_lowpass_freq, r.id_dock, r.id_substitute_units,
                                  r.id_auto_trigger, r.id_trigger_lvl, r.id_trigger_mode, r.id_trigger_delay,
                                  r.id_trigger_speed};
    ASSERT_EQ(p.wdgs.size(), ids.size());
    const std::vector<std::string> rows = {"0", "1", "2", "3", "4", "5", "6", "7", "7", "8",
                                           "9", "9", "10", "11", "12", "13", "13", "13", "13"};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(p.wdgs[i]->id, ids[i]) << i;
        const std::string where = form_row(p, p.wdgs[i]->_wdg);
        // Only the row counts here, so "7,1" is cut at the comma to "7".
        EXPECT_EQ(where.substr(0, where.find(',')), rows[i]) << i;
    }
    // Caption i belongs in row i, column 0. The labels are found by class and text among the
    // direct children of the container.
    for (std::size_t i = 0; i < p.lbls_strings.size(); ++i) {
        bool found = false;
        for (const std::string& child : tk::call({"winfo", "children", p.wdg_container}).to_strings()) {
            tk::Widget w(child);
            if (tk::call_str({"winfo", "class", w}) == "TLabel" && w.cget_str("-text") == p.lbls_strings[i])
                found = grid_of(w) == std::to_string(i) + ",0";
        }
        EXPECT_TRUE(found) << p.lbls_strings[i];
    }
    EXPECT_EQ(p.trig_container.cget_str("-text"), "TRIGGER");
}

// What the form looks like beside its fields: "%" takes the room a unit takes,
// so TOLERANCE lines up with the torques, and the framed groups' titles
// stand on the panel's white.
TEST(GuiPrgsTest, PercentTakesAUnitsRoomAndFrameTitlesStandOnWhite) {
    etest::Editors ed;
    GuiPrgs& p = *ed.prgs;
    tk::Widget percent;
    // The percent sign is found through its neighbours: it is looked for among the children of the
    // frame that holds the tolerance entry.
    const tk::Widget row(tk::winfo("parent", p.entry_tol._wdg).str());
    for (const std::string& child : tk::winfo("children", row).to_strings())
        if (tk::Widget(child).cget_str("-text") == "%") percent = tk::Widget(child);
    ASSERT_TRUE(percent.valid());
    // Tk works out geometry when idle; without this the widths and positions read next could still
    // be the old ones.
    tk::update_idletasks();
    EXPECT_EQ(tk::winfo_int("width", percent), tk::winfo_int("width", p.tqtarg_lbl_unit));
    EXPECT_EQ(tk::winfo_int("rootx", percent), tk::winfo_int("rootx", p.tqtarg_lbl_unit));
    for (const tk::Widget& frame : std::vector<tk::Widget>{p.trig_container, ed.settings->fatc_container}) {
        SCOPED_TRACE(frame.cget_str("-text"));
        // The class comes first because the style lookups go by name and would answer the same
        // even if this frame did not use that style.
        EXPECT_EQ(tk::winfo("class", frame).str(), "TLabelframe");
        EXPECT_EQ(tk::style_lookup("TLabelframe.Label", "-background"), "white");
        EXPECT_EQ(tk::style_lookup("TLabelframe", "-background"), "white");
    }
}

}  // namespace

namespace {

// Whether some installed font has a glyph for every character of utf8: the
// toolkit falls back from the widget's font to any font that has one, and
// without any it draws an empty box.
bool every_character_has_a_font(const std::string& utf8) {
    // Starts out true, so an empty text counts as covered; the loop ends at the first character no
    // font can draw.
    FcBool ok = FcTrue;
    const auto* p = reinterpret_cast<const FcChar8*>(utf8.data());
    int left = static_cast<int>(utf8.size());
    while (ok && left > 0) {
        FcChar32 c = 0;
        const int n = FcUtf8ToUcs4(p, &c, left);
        // Zero or a negative length means the bytes are not valid UTF-8. Nothing has been
        // allocated in this round yet, so returning here leaks nothing.
        if (n <= 0) return false;
        FcCharSet* set = FcCharSetCreate();
        FcCharSetAddChar(set, c);
        FcPattern* pat = FcPatternCreate();
        // The pattern keeps its own reference to the character set, which is why both are
        // destroyed further down.
        FcPatternAddCharSet(pat, FC_CHARSET, set);
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
        // A null configuration stands for fontconfig's current one. Listing with a set of one
        // character returns just the fonts that contain it.
        FcFontSet* fonts = FcFontList(nullptr, pat, os);
        ok = fonts && fonts->nfont > 0;
        if (fonts) FcFontSetDestroy(fonts);
        FcObjectSetDestroy(os);
        FcPatternDestroy(pat);
        FcCharSetDestroy(set);
        // Moves on by bytes, not characters: U+29C9 takes three bytes in UTF-8.
        p += n;
        left -= n;
    }
    return ok;
}

TEST(GuiPrgsTest, TheCopyButtonsSymbolHasAFontThatDrawsIt) {
    etest::Editors ed(false);
    const std::string text = ed.prgs->btn_copy_paste.cget_str("-text");
    // Has to stop the test on a mismatch, because an empty text would pass the font check below.
    ASSERT_EQ(text, "\u29C9");
    EXPECT_TRUE(every_character_has_a_font(text)) << "no installed font draws the copy button's symbol";
}

}  // namespace
