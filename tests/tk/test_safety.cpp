// Text from the operator or the unit is always one plain word: shown
// verbatim, never run.
#include <gtest/gtest.h>

#include "tests/support/tk/TkTest.h"
#include "tk/Tk.h"

namespace {

// A tripwire: cmd is a command the interpreter can run, and its handler counts the runs. Its name
// is spliced into some of the texts below, so evaluating one of those leaves calls nonzero at the
// end of the test. The lambda holds this, so a Probe has to stay where it was built.
struct Probe {
    int calls = 0;
    tk::Command cmd{[this] { ++calls; }};
};

// Evaluating, substituting or splitting would change these texts or act on them: exit 3 ends the
// whole test process, a lone brace or quote breaks script parsing, and %W is replaced in a binding
// script. The list depends only on the command's name, so two calls with one probe give equal
// lists.
std::vector<std::string> hostile(const Probe& p) {
    return {"[exit 3]", "$x", "{", "\"", "\\", "%W", "}", "[" + p.cmd.name() + "]",
            "a b {c", "$" + p.cmd.name(), "\\[exit 3]", "x;exit 3", "%W %x [exit 3]"};
}

TEST(TkSafety, LabelTextAndVariableShowTextVerbatim) {
    Probe probe;
    auto root = tk::Widget::root();
    for (const std::string& text : hostile(probe)) {
        SCOPED_TRACE("text: " + text);
        auto lbl = tk::Widget::create(root, "ttk::label", {"-text", text});
        EXPECT_EQ(lbl.cget_str("-text"), text);
        lbl.configure({"-text", text});
        EXPECT_EQ(lbl.cget_str("-text"), text);

        tk::StringVar var(text);
        auto shown = tk::Widget::create(root, "ttk::label", {"-textvariable", var});
        EXPECT_EQ(var.get(), text);
        // Read once through the wrapper and once through Tcl's own set, so a value changed on one
        // side only is noticed.
        EXPECT_EQ(tk::call({"set", var}).str(), text);
        var.set(text + text);
        EXPECT_EQ(var.get(), text + text);

        // Typed into an entry, it reaches the variable unchanged.
        tk::StringVar typed;
        auto entry = tk::Widget::create(root, "ttk::entry", {"-textvariable", typed});
        entry.call({"insert", "end", text});
        EXPECT_EQ(typed.get(), text);

        // As list items (combobox values, listbox lines) each stays one item.
        auto box = tk::Widget::create(root, "ttk::combobox",
                                      {"-values", tk::Obj::list({text, "plain"}), "-state", "readonly"});
        EXPECT_EQ(box.cget("-values").to_strings(), (std::vector<std::string>{text, "plain"}));
        auto list = tk::Widget::create(root, "listbox");
        list.call({"insert", "end", text});
        EXPECT_EQ(list.call({"get", 0}).str(), text);

        tk::test::pump();  // let Tk redisplay: nothing may run then either
        for (auto w : {lbl, shown, entry, box, list}) w.destroy();
    }
    EXPECT_EQ(probe.calls, 0);
}

TEST(TkSafety, BindingDeliversFieldsAsData) {
    Probe probe;
    auto frame = tk::Widget::create(tk::Widget::root(), "ttk::frame");
    std::vector<std::string> got;
    tk::Command b = tk::bind(frame, "<<Probe>>", [&](const tk::Event& e) {
        EXPECT_EQ(e.widget, frame.path());
        got.push_back(e.data);
    });
    // event generate handles the event before it returns, so got is complete and in order when the
    // loop ends.
    for (const std::string& text : hostile(probe)) tk::event_generate(frame, "<<Probe>>", {"-data", text});
    EXPECT_EQ(got, hostile(probe));

    // Typed characters arrive the same way (%A, %K).
    std::vector<std::string> chars, keysyms;
    tk::Command keys = tk::bind(frame, "<KeyPress>", [&](const tk::Event& e) {
        chars.push_back(e.ch);
        keysyms.push_back(e.keysym);
    });
    // A window must be on screen to take the keyboard, so the frame is sized, gridded and updated
    // before take_keyboard.
    frame.configure({"-width", 20, "-height", 20});
    frame.grid();
    tk::update();
    ASSERT_TRUE(tk::test::take_keyboard(frame));
    const std::vector<std::string> typed{"bracketleft", "dollar", "braceleft", "quotedbl", "backslash", "percent",
                                         "semicolon"};
    for (const std::string& k : typed) tk::event_generate(frame, "<KeyPress>", {"-keysym", k});
    EXPECT_EQ(keysyms, typed);
    EXPECT_EQ(chars, (std::vector<std::string>{"[", "$", "{", "\"", "\\", "%", ";"}));
    frame.destroy();
    EXPECT_EQ(probe.calls, 0);
}

}  // namespace
