#include <gtest/gtest.h>

#include "tests/editors/EditorsTestUtil.h"

namespace {

TEST(GuiPrgsTest, NewEditorShowsProgramOneWithDefaults) {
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
    EXPECT_EQ(p.switch_auto_trigger->_wdg.cget_str("-text"), "ON ");
}

}  // namespace
