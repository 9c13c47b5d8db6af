/*
 * Types on the on-screen keyboard through its key widgets and compares the bound variable, the
 * number of writes to it and whether the popup is still open. The helpers turn a key's name into
 * its widget and send it an event, so the bindings are tested along with the editing. A key press
 * changes the caller's variable at once; escape and the close box put the opening text back, while
 * OK keeps the edit. The popup has to be open and viewable before a key is pressed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/widgets/WidgetsTestUtil.h"
#include "tk/Var.h"
#include "widgets/GuiKeyboard.h"

namespace {

// Cuts the last part off the path of a row's first key to get the frame, then looks for name in
// it, so a key that btns does not list is found too. A miss is a non-fatal failure: the caller
// goes on with an empty Widget.
tk::Widget key(const GuiKeyboard& kb, const std::string& name) {
    for (const auto& row : kb.btns)
        if (!row.empty()) {
            std::string frame = row[0].path().substr(0, row[0].path().rfind('.'));
            if (tk::Widget(frame + "." + name).exists()) return tk::Widget(frame + "." + name);
        }
    ADD_FAILURE() << "no key " << name;
    return {};
}

// Goes by the label " ", so each child of the frame that comes before the space bar must have a
// -text option.
tk::Widget space_bar(const GuiKeyboard& kb) {
    std::string frame = kb.btns[0][0].path().substr(0, kb.btns[0][0].path().rfind('.'));
    for (const auto& child : tk::call({"winfo", "children", frame}).to_strings())
        if (tk::Widget(child).cget_str("-text") == " ") return tk::Widget(child);
    ADD_FAILURE() << "no space bar";
    return {};
}

// Every key but the space bar acts at a press of any of the three buttons.
void press(const GuiKeyboard& kb, const std::string& name) {
    if (name == "space")
        space_bar(kb).call({"invoke"});
    else
        tk::event_generate(key(kb, name), "<ButtonPress-1>");
    tk::test::pump();
}

TEST(GuiKeyboardTest, KeySequences) {
    struct Case {
        const char* name;
        std::optional<int> max_chars;
        const char* start;
        std::vector<std::string> keys;
        const char* text;
        bool open_after;
        int writes;  // to the caller's variable: a refused key writes nothing
    };
    // With limit 16, p brings 15 characters to 16 and q is refused: one write. Two accented
    // letters are four bytes but two characters, so under limit 3 the a still fits and the b does
    // not. In the escape row the text goes "abcde", "abcde ", "abcdef": three writes, and the old
    // text returns although it is longer than 3.
    const std::vector<Case> cases = {
        {"letters and digits", {}, "", {"q", "w", "7", "-", "_", "+"}, "qw7-_+", true, 6},
        {"limit reached", 16, "abcdefghijklmno", {"p", "q"}, "abcdefghijklmnop", true, 1},
        {"space bar ignores the limit", 16, "abcdefghijklmnop", {"space", "a"}, "abcdefghijklmnop ", true, 1},
        {"no limit", {}, "abcdefghijklmnopqrstuvwxyz0123456789", {"x"}, "abcdefghijklmnopqrstuvwxyz0123456789x",
         true, 1},
        {"shift latches", {}, "", {"upper", "q", "w", "7", "-", "_", "+"}, "QW7-_+", true, 6},
        {"shift twice", {}, "", {"upper", "a", "upper", "b"}, "Ab", true, 2},
        {"delete", {}, "abc", {"del"}, "ab", true, 1},
        {"delete on empty", {}, "", {"del"}, "", true, 0},
        {"delete a non-ASCII character whole", {}, "ab\xc3\xa9", {"del"}, "ab", true, 1},
        {"limit counts characters", 3, "\xc3\xa9\xc3\xa9", {"a", "b"}, "\xc3\xa9\xc3\xa9" "a", true, 1},
        {"escape restores, also beyond the limit", 3, "abcdef", {"del", "space", "escape"}, "abcdef", false, 3},
        {"OK keeps the edit", {}, "ab", {"upper", "c", "ok"}, "abC", false, 1},
    };
    for (const auto& c : cases) {
        tk::test::ErrorLines errors;
        tk::StringVar var(c.start);
        int writes = 0;
        // Attached once the start text is in the variable, so the count covers just what the
        // keyboard writes.
        var.on_write([&] { ++writes; });
        GuiKeyboard kb(&var, c.max_chars);
        kb.open();
        ASSERT_TRUE(wtest::wait_viewable(kb.popup)) << c.name;
        // After the key that closed the popup there is no widget left to press. The table's
        // "escape" is the key widget esc.
        for (const auto& k : c.keys)
            if (kb.is_open()) press(kb, k == "escape" ? "esc" : k);
        EXPECT_EQ(var.get(), c.text) << c.name;
        EXPECT_EQ(kb.is_open(), c.open_after) << c.name;
        EXPECT_EQ(writes, c.writes) << c.name;
        if (kb.is_open()) kb.close();
        EXPECT_EQ(tk::grab_current(), "") << c.name;
        // The message with its at(0) is evaluated just when the check fails, that is, when there
        // is a line to show.
        EXPECT_TRUE(errors.lines().empty()) << c.name << ": " << errors.lines().at(0);
    }
}

TEST(GuiKeyboardTest, ShiftRelabelsLettersOnly) {
    tk::StringVar var;
    GuiKeyboard kb(&var, 31, {}, {}, {}, 20, 220);
    kb.open();
    ASSERT_TRUE(wtest::wait_viewable(kb.popup));
    EXPECT_FALSE(kb._shift_pressed);
    EXPECT_EQ(kb.btns.size(), 3u);
    EXPECT_EQ(kb.btns[2].size(), 13u);
    EXPECT_EQ(key(kb, "q").cget_str("-text"), "q");
    press(kb, "upper");
    EXPECT_TRUE(kb._shift_pressed);
    EXPECT_EQ(key(kb, "q").cget_str("-text"), "Q");
    EXPECT_EQ(key(kb, "m").cget_str("-text"), "M");
    EXPECT_EQ(key(kb, "7").cget_str("-text"), "7");
    EXPECT_EQ(key(kb, "+").cget_str("-text"), "+");
    EXPECT_EQ(space_bar(kb).cget_str("-text"), " ");
    press(kb, "upper");
    EXPECT_EQ(key(kb, "q").cget_str("-text"), "q");
    kb.close();
}

TEST(GuiKeyboardTest, LayoutButtonsAndCloseBox) {
    tk::StringVar var("start");
    GuiKeyboard kb(&var);
    kb.open(300, 400);
    ASSERT_TRUE(wtest::wait_viewable(kb.popup));
    EXPECT_EQ(tk::grab_current(), kb.popup.path());
    struct Pos {
        const char* name;
        const char* row;
        const char* column;
    };
    for (const Pos& p : {Pos{"q", "0", "0"}, Pos{"9", "0", "12"}, Pos{"upper", "0", "13"}, Pos{"-", "1", "9"},
                         Pos{"del", "1", "13"}, Pos{"_", "2", "7"}, Pos{"3", "2", "12"}, Pos{"esc", "2", "13"},
                         Pos{"ok", "3", "13"}}) {
        EXPECT_EQ(wtest::grid_info(key(kb, p.name), "-row"), p.row) << p.name;
        EXPECT_EQ(wtest::grid_info(key(kb, p.name), "-column"), p.column) << p.name;
    }
    EXPECT_EQ(wtest::grid_info(space_bar(kb), "-row"), "3");
    EXPECT_EQ(wtest::grid_info(space_bar(kb), "-columnspan"), "13");

    // Right and middle buttons act at the press; the wheel never types.
    tk::event_generate(key(kb, "a"), "<ButtonPress-3>");
    tk::event_generate(key(kb, "b"), "<ButtonPress-2>");
    tk::event_generate(key(kb, "upper"), "<ButtonPress-3>");
    tk::event_generate(key(kb, "c"), "<ButtonPress-1>");
    tk::event_generate(key(kb, "upper"), "<ButtonPress-2>");
    tk::event_generate(key(kb, "d"), "<ButtonPress-1>");
    tk::event_generate(key(kb, "del"), "<ButtonPress-3>");
    for (const char* k : {"c", "upper", "del", "ok"}) {
        wtest::click(key(kb, k), 4);
        wtest::click(key(kb, k), 5);
    }
    tk::test::pump();
    // After "start" come a, b, shift on, C, shift off and d, and del takes the d away. A wheel
    // click that counted would show: c adds a letter, upper flips the shift, del removes a
    // character and ok closes the popup.
    EXPECT_EQ(var.get(), "startabC");
    EXPECT_FALSE(kb._shift_pressed);
    EXPECT_TRUE(kb.is_open());

    wtest::close_box(kb.popup);
    EXPECT_FALSE(kb.is_open());
    EXPECT_EQ(var.get(), "start");
}

TEST(GuiKeyboardTest, NeedsATextVariable) { EXPECT_THROW(GuiKeyboard kb(nullptr), std::invalid_argument); }

}  // namespace
