// Auto-paste: which peak texts may become keystrokes, and real typing into a focused entry.
#include <gtest/gtest.h>

#include "app/Keystrokes.h"
#include "app/XdoKeystrokes.h"
#include "tests/support/tk/TkTest.h"
#include "tk/Tk.h"

namespace {

// Accepted is an optional sign, then digits with at most one point or comma and at least one
// digit; blanks may surround the number but not split it. Twenty digits pass and twenty-one do
// not.
TEST(Keystrokes, OnlyPlainNumbersMayBeTyped) {
    struct Case {
        const char* peak;
        bool typed;
    };
    const Case cases[] = {
        {"12.34", true},     {"-0.5", true},      {"+7", true},      {"3,25", true},
        {"  12.34 ", true},  {"8.", true},        {".5", true},      {"12345678901234567890", true},
        {"", false},         {"  ", false},       {"-", false},      {".", false},
        {"1.2.3", false},    {"1,2.3", false},    {"12.34 Nm", false}, {"1e5", false},
        {"12\n34", false},   {"+-1", false},      {"123456789012345678901", false},
        {"1 2", false},      {"\x1b[A", false},   {"12;rm", false},
    };
    for (const Case& c : cases) {
        auto got = autopaste_text(c.peak);
        EXPECT_EQ(got.has_value(), c.typed) << "peak '" << c.peak << "'";
        if (got) {
            // Surrounding blanks are kept, so "  12.34 " comes back with them.
            EXPECT_EQ(*got, c.peak) << "typed exactly as received";
        }
    }
}

TEST(Keystrokes, NumberAndEnterReachTheFocusedEntry) {
    auto top = tk::Widget::create(tk::Widget::root(), "toplevel");
    tk::StringVar text;
    auto entry = tk::Widget::create(top, "ttk::entry", {"-textvariable", text});
    entry.grid({"-row", 0, "-column", 0});
    int returns = 0;
    tk::Command on_return = tk::bind(entry, "<Return>", [&](const tk::Event&) { ++returns; });
    // The window must be on the screen before it can take the keyboard.
    tk::call({"update"});
    ASSERT_TRUE(tk::test::take_keyboard(entry));

    // Takes the screen from Tk, so the keys go to the display that holds the entry.
    XdoKeystrokes keys(tk::call({"winfo", "screen", "."}).str());
    keys.type("-12.34", true);
    // The keys arrive as events, so the loop has to run. Enter comes last: once it is counted, the
    // text is complete.
    EXPECT_TRUE(tk::test::pump_until([&] { return returns == 1; }));
    EXPECT_EQ(text.get(), "-12.34");
    top.destroy();
}

}  // namespace
