// The X side of a Tk window: its ids at once, and X event handlers that end
// with their handle or with the window, whichever goes first, and whose
// failures are reported as every callback's.
#include <gtest/gtest.h>

#include "tests/support/tk/TkTest.h"
#include "tk/Tk.h"
#include "tk/Native.h"

namespace {

TEST(TkNative, WindowExistsBeforeMappingAndHandlersEndWithEitherSide) {
    auto top = tk::Widget::create(tk::Widget::root(), "toplevel");
    auto frame = tk::Widget::create(top, "frame", {"-width", 50, "-height", 40, "-background", ""});
    const tk::NativeWindow w = tk::native_window(frame);
    EXPECT_NE(w.id, 0u) << "made before mapping";
    EXPECT_FALSE(w.mapped);
    EXPECT_THROW(tk::native_window(tk::Widget(".no_such_window")), tk::Error);

    int exposes = 0, destroys = 0, others = 0;
    auto count = [&](const XEvent& e) { ++(e.type == Expose ? exposes : e.type == DestroyNotify ? destroys : others); };
    auto on_frame = std::make_unique<tk::XEvents>(frame, ExposureMask, count);
    {
        tk::XEvents ended_first(frame, ExposureMask, [&](const XEvent&) { ADD_FAILURE() << "its handle is gone"; });
    }
    frame.grid();
    ASSERT_TRUE(tk::test::pump_until([&] { return exposes > 0; })) << "mapping exposes the window";
    EXPECT_TRUE(tk::native_window(frame).mapped);

    top.destroy();
    EXPECT_EQ(destroys, 1);
    on_frame.reset();  // after its window: nothing left to remove, nothing touched
}

TEST(TkNative, AHandlersFailureIsReportedNotUnwoundThroughTheToolkit) {
    const tk::test::ErrorLines errors;
    auto top = tk::Widget::create(tk::Widget::root(), "toplevel");
    tk::XEvents failing(top, StructureNotifyMask, [](const XEvent& e) {
        if (e.type == MapNotify) throw tk::Error("no such master");
    });
    ASSERT_TRUE(tk::test::pump_until([&] { return !errors.lines().empty(); }));
    EXPECT_NE(errors.lines().front().find("no such master"), std::string::npos) << errors.lines().front();
    top.destroy();
}

}  // namespace
