/*
 * Checks a progress popup through the three stages of its life. Before open, set_value and
 * increment have no bar to work on and report a failure through the dialogs object; while it is
 * open they move the bar; once it has been closed they do nothing and stay silent.
 * RecordingDialogs stands in for the message boxes, so a reported failure becomes an entry in
 * calls and does not block the test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/widgets/WidgetsTestUtil.h"
#include "widgets/GuiProgressPopup.h"
#include "widgets/RecordingDialogs.h"

namespace {

TEST(GuiProgressPopupTest, ValueTable) {
    RecordingDialogs dialogs;
    GuiProgressPopup dlg(dialogs, 70, 80, "Download", 200);
    dlg.open();
    ASSERT_TRUE(wtest::wait_viewable(dlg.popup));
    EXPECT_EQ(tk::wm({"title", dlg.popup}).str(), "Download");
    EXPECT_EQ(tk::grab_current(), dlg.popup.path());
    EXPECT_EQ(dlg.container.cget_str("-background"), "red");
    EXPECT_EQ(tk::call_str({"winfo", "class", dlg.container}), "Frame") << "a plain frame";
    EXPECT_EQ(dlg.progressbar.cget_str("-length"), "250");
    EXPECT_EQ(dlg.progressbar.cget_str("-orient"), "horizontal");
    EXPECT_EQ(dlg.progressbar.cget_str("-mode"), "determinate");
    for (const tk::Widget& w : {dlg.container, dlg.progressbar}) {
        EXPECT_EQ(wtest::grid_info(w, "-sticky"), "nesw") << w.path();
        EXPECT_EQ(wtest::grid_info(w, "-padx"), "0") << w.path();
    }
    EXPECT_EQ(wtest::grid_info(dlg.container, "-in"), dlg.popup.path());
    EXPECT_EQ(dlg.progressbar.cget("-maximum").to_double(), 200.0);

    struct Case {
        double value;
        std::optional<double> bar;  // the bar's value afterwards; a stopped bar's is Tk's business
        double stored;  // _value afterwards
    };
    // The maximum is 200: 200 itself stays, while 201 and 1000 go over it and leave _value at 0.
    // An ordinary value follows each overrun, the last being the 10 after the loop, so the popup
    // must still take values then.
    const std::vector<Case> cases = {
        {1, 1, 1}, {100, 100, 100}, {200, 200, 200}, {201, {}, 0}, {0, 0, 0}, {150, 150, 150}, {1000, {}, 0},
    };
    for (const auto& c : cases) {
        dlg.set_value(c.value);
        if (c.bar) {
            EXPECT_EQ(dlg.progressbar.cget("-value").to_double(), *c.bar) << "set_value " << c.value;
        }
        EXPECT_EQ(dlg._value, c.stored) << "set_value " << c.value;
    }
    dlg.set_value(10);
    // Adds to the present value: 10 + 5 = 15.
    dlg.increment(5);
    EXPECT_EQ(dlg.progressbar.cget("-value").to_double(), 15.0);
    EXPECT_TRUE(dialogs.calls.empty());
    dlg._close();
}

TEST(GuiProgressPopupTest, FailureBoxBeforeOpenNothingAfterClose) {
    RecordingDialogs dialogs;
    GuiProgressPopup dlg(dialogs);
    EXPECT_EQ(dlg._title, "");
    EXPECT_EQ(dlg._max_val, 100);
    EXPECT_EQ(dlg._x, 20);
    EXPECT_EQ(dlg._y, 20);

    // The text after "msg: " comes from the error itself, so just the front is compared:
    // rfind(prefix, 0) == 0 means that the message starts with the prefix.
    dlg.set_value(3);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].icon, MSG_ERROR);
    EXPECT_EQ(dialogs.calls[0].title, "");
    EXPECT_EQ(dialogs.calls[0].message.rfind("Operation failed: \n msg: ", 0), 0u) << dialogs.calls[0].message;

    // increment reports its failure twice, on standard output and in a box whose text, unlike
    // set_value's, leaves out the error.
    testing::internal::CaptureStdout();
    dlg.increment(1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("GuiProgressPopup increment err: ", 0), 0u) << out;
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].message, "Operation failed!");

    // Closed by the program, or by the operator's close box mid-transfer:
    // the later progress messages must not raise one box each.
    for (bool by_operator : {false, true}) {
        RecordingDialogs quiet;
        GuiProgressPopup p(quiet, 20, 20, "Upload", 200);
        p.open();
        p.set_value(1);
        if (by_operator)
            wtest::close_box(p.popup);
        else
            p._close();
        EXPECT_FALSE(p.popup.exists());
        // The same calls raised boxes before open, so the popup has to tell never opened from
        // already closed.
        for (int v = 2; v <= 5; ++v) p.set_value(v);
        p.increment(1);
        EXPECT_TRUE(quiet.calls.empty()) << (by_operator ? "close box" : "_close");
    }
}

}  // namespace
