// Callbacks: errors reach our handler as one line, handles own their
// commands, the wheel never clicks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "tests/support/tk/TkTest.h"
#include "tk/Tk.h"

namespace {

// Tcl's "info commands" takes a glob pattern and returns the matching names, so an empty result
// means that no such command is registered.
bool command_exists(const std::string& name) {
    return !tk::call({"info", "commands", name}).empty();
}

// Checks that an exception thrown while the event loop dispatches a binding is reported and does
// not stop later work from running.
TEST(TkCallbacks, ExceptionInBindingIsOneLineOnStderrAndLoopGoesOn) {
    auto frame = tk::Widget::create(tk::Widget::root(), "ttk::frame");
    tk::Command b = tk::bind(frame, "<<Boom>>", [](const tk::Event&) {
        throw std::runtime_error("boom\nsecond line");
    });
    bool later = false;
    testing::internal::CaptureStderr();
    // "-when tail" queues the event, so the binding runs from the loop and not inside this call.
    tk::event_generate(frame, "<<Boom>>", {"-when", "tail"});
    tk::Timer t = tk::after(20, [&] { later = true; });
    bool ran = tk::test::pump_until([&] { return later; });
    // The error is reported from an idle handler, which a loaded machine may
    // reach only after the timer.
    tk::test::pump();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ran) << "event loop stopped after the error";
    // The line break inside the message has become a space, which keeps the report on a single
    // line.
    EXPECT_EQ(err, "Error in callback: boom second line\n");
    frame.destroy();
}

// Separates two routes for errors: a caller that invokes a command gets the exception back, while
// traces and timers have no caller to tell and go to the error handler.
TEST(TkCallbacks, ErrorsFromEveryKindOfCallbackReachTheHandler) {
    tk::test::ErrorLines errors;
    auto btn = tk::Widget::create(tk::Widget::root(), "ttk::button");
    tk::Command cmd([] { throw std::logic_error("from -command"); });
    btn.configure({"-command", cmd});
    // Even with a delay of 0 the callback waits for the event loop, so nothing is reported until
    // pump_until runs below.
    tk::Timer t = tk::after(0, [] { throw std::runtime_error("from after"); });
    tk::StringVar v;
    v.on_write([] { throw std::runtime_error("from trace"); });

    // A direct call reports the exception as a Tcl error to the caller.
    EXPECT_THROW(btn.call({"invoke"}), tk::Error);
    try {
        btn.call({"invoke"});
    } catch (const tk::Error& e) {
        EXPECT_STREQ(e.what(), "from -command");
    }
    v.set("x");  // a trace error does not fail the write
    EXPECT_EQ(v.get(), "x");
    ASSERT_TRUE(tk::test::pump_until([&] { return errors.lines().size() >= 2; }));
    // The write trace ran at once inside v.set, ahead of the timer, which fixes this order. The
    // two "from -command" errors are absent because their callers received them.
    EXPECT_EQ(errors.lines(), (std::vector<std::string>{"from trace", "from after"}));
    btn.destroy();
}

// Follows a command through a move, the end of its scope, a reset from within its own callback and
// a removal made by Tcl.
TEST(TkCallbacks, CommandLivesWithItsHandle) {
    int n = 0;
    std::string name;
    {
        // The arguments leave out the command's own name: the call below passes "echo" and "x", so
        // n becomes 2 and the result is "echo".
        tk::Command c([&](tk::Command::Args a) { n += static_cast<int>(a.size()); return a.empty() ? tk::Obj() : a[0]; });
        name = c.name();
        EXPECT_EQ(tk::call({c, "echo", "x"}).str(), "echo");
        tk::Command moved = std::move(c);
        // The move hands over the Tcl command, so only the new handle keeps it registered. It
        // disappears when that handle leaves the scope.
        EXPECT_FALSE(c.alive());
        EXPECT_TRUE(command_exists(name));
    }
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(command_exists(name));

    // A callback that drops its own command finishes safely.
    tk::Command self;
    int runs = 0;
    // The callback resets the handle that owns it and then still returns. The 7 must reach the
    // caller although the command has already been removed.
    self = tk::Command([&] { ++runs; self.reset(); return 7; });
    EXPECT_EQ(tk::call({self}).to_int(), 7);
    EXPECT_FALSE(self.alive());
    EXPECT_EQ(runs, 1);

    // Tcl removing the command leaves a handle that knows it.
    tk::Command renamed([] {});
    // Renaming a command to the empty string is how Tcl deletes it.
    tk::call({"rename", renamed, ""});
    EXPECT_FALSE(renamed.alive());
}

// An owner often ends inside one of its own callbacks (a popup's button
// closes the popup): every handle must survive being destroyed while its
// callback runs, and nothing of the owner may run after it (ASan watches).
TEST(TkCallbacks, OwnerMayDieInsideItsOwnCallback) {
    // Holds one of each kind of handle, so that destroying it ends them all at once, including the
    // one whose callback is still running.
    struct Owner {
        tk::Widget button = tk::Widget::create(tk::Widget::root(), "ttk::button");
        tk::Command cmd, binding;
        tk::Timer timer;
        tk::StringVar var;
        int later = 0;  // written by a callback that must not run once the owner is gone
    };
    struct Row {
        const char* name;
        // Arms the owner so that its callback calls die(), then sets it off.
        std::function<void(Owner&, std::function<void()> die)> arm_and_fire;
    } rows[] = {
        {"-command that destroys its own button",
         [](Owner& o, std::function<void()> die) {
             // The button goes first and the owner after it, so both the widget and the command
             // vanish during the widget's own invoke. The callback must not use o after die().
             o.cmd = tk::Command([&o, die] { o.button.destroy(); die(); });
             o.button.configure({"-command", o.cmd});
             o.button.call({"invoke"});
         }},
        {"binding",
         [](Owner& o, std::function<void()> die) {
             o.binding = tk::bind(o.button, "<<Die>>", [die](const tk::Event&) { die(); });
             // Added behind the first binding for the same event, so it is next in line when die()
             // removes the owner. If it still ran, it would write to freed memory. The cmd member
             // merely serves as a place to keep this handle.
             o.cmd = tk::bind(o.button, "<<Die>>", [&o](const tk::Event&) { ++o.later; }, true);
             tk::event_generate(o.button, "<<Die>>");
         }},
        {"timer", [](Owner& o, std::function<void()> die) { o.timer = tk::after(0, die); }},
        {"write trace",
         [](Owner& o, std::function<void()> die) {
             o.var.on_write(die);
             // A second trace on the same variable. Whichever order the traces run in, this one
             // must not touch the owner once die() has run.
             o.var.on_write([&o] { ++o.later; });
             // Writes through Tcl and not through the StringVar, so the traces fire while no
             // method of the dying object is on the stack.
             tk::call({"set", o.var, "x"});
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        tk::test::ErrorLines errors;
        // Finishes work left over from the previous row, so that the command count taken next is a
        // steady baseline.
        tk::test::pump();
        const std::size_t commands = tk::call({"info", "commands", "marvane_cb*"}).to_list().size();
        auto owner = std::make_unique<Owner>();
        // The widget handle and the variable's name are copied out now, because the owner no
        // longer exists when they are checked.
        const tk::Widget button = owner->button;
        const std::string var = owner->var.name();
        r.arm_and_fire(*owner, [&owner] { owner.reset(); });
        // The timer row needs the loop to run before its callback can fire. The other rows have
        // already destroyed the owner by this point.
        EXPECT_TRUE(tk::test::pump_until([&] { return owner == nullptr; }));
        tk::test::pump();
        EXPECT_TRUE(errors.lines().empty()) << errors.lines().front();
        EXPECT_EQ(tk::call({"info", "exists", var}).str(), "0") << "variable left behind";
        EXPECT_EQ(tk::call({"info", "commands", "marvane_cb*"}).to_list().size(), commands) << "commands left behind";
        // The first row's callback has destroyed the button already. Destroying a missing widget
        // does nothing, so one cleanup serves every row.
        button.destroy();
    }
}

// Two bindings share one event. Dropping the first must take out only its own part of the script,
// and dropping the second must leave the script empty.
TEST(TkCallbacks, BindingGoesAwayWithItsHandleAndKeepsOthers) {
    auto frame = tk::Widget::create(tk::Widget::root(), "ttk::frame");
    int first = 0, second = 0;
    tk::Command a = tk::bind(frame, "<<Ping>>", [&](const tk::Event&) { ++first; });
    tk::Command b = tk::bind(frame, "<<Ping>>", [&](const tk::Event&) { ++second; }, /*add=*/true);
    tk::event_generate(frame, "<<Ping>>");
    a.reset();
    tk::event_generate(frame, "<<Ping>>");
    EXPECT_EQ(first, 1);
    // Both callbacks see the first event and only the second callback sees the next one, hence 1
    // and 2.
    EXPECT_EQ(second, 2);
    b.reset();
    EXPECT_TRUE(tk::call({"bind", frame, "<<Ping>>"}).empty());
    frame.destroy();
    tk::Command late = tk::bind(tk::Widget::root(), "<<Ping>>", [](const tk::Event&) {});
    late.reset();  // fine even when nothing else is bound
}

// X reports wheel steps as presses of buttons 4 and 5. Bindings that name no button must skip
// those, while a binding for button 4 itself still gets them.
TEST(TkCallbacks, MouseButtonBindingsIgnoreTheWheel) {
    auto frame = tk::Widget::create(tk::Widget::root(), "frame", {"-width", 50, "-height", 50});
    frame.grid();
    // Lets the geometry manager map the frame before pointer events are generated on it.
    tk::update();
    struct Row {
        const char* bound;
        const char* generated;
        int button;
        bool fires;
    };
    const Row rows[] = {
        {"<Button>", "<ButtonPress-1>", 1, true},
        {"<Button>", "<ButtonPress-2>", 2, true},
        {"<Button>", "<ButtonPress-3>", 3, true},
        {"<Button>", "<ButtonPress-4>", 4, false},
        {"<Button>", "<ButtonPress-5>", 5, false},
        {"<ButtonPress>", "<ButtonPress-5>", 5, false},
        {"<ButtonRelease>", "<ButtonRelease-3>", 3, true},
        {"<ButtonRelease>", "<ButtonRelease-4>", 4, false},
        {"<Shift-Button>", "<Shift-ButtonPress-4>", 4, false},
        {"<Shift-Button>", "<Shift-ButtonPress-1>", 1, true},
        {"<Button-4>", "<ButtonPress-4>", 4, true},  // asked for explicitly
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.bound) + " <- " + r.generated);
        int hits = 0, button = 0;
        // The handle ends with each pass, so a binding from one row cannot add hits to the next.
        tk::Command b = tk::bind(frame, r.bound, [&](const tk::Event& e) { ++hits, button = e.button; });
        tk::event_generate(frame, r.generated, {"-x", 5, "-y", 6});
        EXPECT_EQ(hits, r.fires ? 1 : 0);
        if (r.fires) {
            EXPECT_EQ(button, r.button);
        }
    }
    int doubles = 0;
    tk::Command d = tk::bind(frame, "<Double-Button>", [&](const tk::Event&) { ++doubles; });
    // Two quick presses of button 4 would match a double click, so this shows that the wheel
    // filter covers that pattern too.
    for (int i = 0; i < 2; ++i) tk::event_generate(frame, "<ButtonPress-4>");
    for (int i = 0; i < 2; ++i) tk::event_generate(frame, "<ButtonRelease-4>");
    EXPECT_EQ(doubles, 0);
    for (int i = 0; i < 2; ++i) {
        tk::event_generate(frame, "<ButtonPress-1>");
        tk::event_generate(frame, "<ButtonRelease-1>");
    }
    // The first press is single and the second completes the pair, so two clicks count as one
    // double.
    EXPECT_EQ(doubles, 1);
    frame.destroy();
}

// Tk runs an event through a widget's own tag before the "all" tag. Returning false from the
// handler ends that chain and returning true lets it go on.
TEST(TkCallbacks, BindBreakStopsLaterTags) {
    auto entry = tk::Widget::create(tk::Widget::root(), "ttk::entry");
    int all = 0;
    tk::Command a = tk::bind("all", "<<Seen>>", [&](const tk::Event&) { ++all; });
    tk::Command w = tk::bind_break(entry, "<<Seen>>", [](const tk::Event&) { return false; });
    tk::event_generate(entry, "<<Seen>>");
    EXPECT_EQ(all, 0);
    // Replaces the old binding through the same handle. The count below is therefore 1, from this
    // second event alone.
    w = tk::bind_break(entry, "<<Seen>>", [](const tk::Event&) { return true; });
    tk::event_generate(entry, "<<Seen>>");
    EXPECT_EQ(all, 1);
    entry.destroy();
}

// Each timer adds a different amount (1, 100 or 1000), so the final value of 1 proves that only
// the first ran. A wrong total would show which of the others fired.
TEST(TkCallbacks, TimersFireCancelAndRearm) {
    int fired = 0;
    tk::Timer once = tk::after(1, [&] { ++fired; });
    EXPECT_TRUE(once.pending());
    tk::Timer cancelled = tk::after(1, [&] { fired += 100; });
    cancelled.cancel();
    { tk::Timer dropped = tk::after(1, [&] { fired += 1000; }); }
    int ticks = 0;
    tk::Timer periodic;
    // Captures itself by reference and re-arms by assigning to the timer whose callback is
    // running. Runs 1 and 2 arm another timer and run 3 does not, so ticks ends at 3.
    std::function<void()> tick = [&] {
        if (++ticks < 3) periodic = tk::after(1, tick);
    };
    periodic = tk::after(1, tick);
    ASSERT_TRUE(tk::test::pump_until([&] { return fired >= 1 && ticks >= 3; }));
    // Gives a timer that should be dead another 20 ms to fire before the totals are checked.
    tk::Timer settle = tk::after(20, [] {});
    tk::test::pump_until([&] { return !settle.pending(); });
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(once.pending());
}

TEST(TkCallbacks, VariablesTraceWritesFromTkAndCxx) {
    tk::IntVar n(5);
    tk::StringVar s;
    int writes = 0;
    // Registered after the initial 5 was stored, so that value is not counted.
    n.on_write([&] { ++writes; });
    n.set(6);
    tk::call({"set", n, 7});
    EXPECT_EQ(n.get(), 7);
    auto rb = tk::Widget::create(tk::Widget::root(), "ttk::radiobutton", {"-variable", n, "-value", 9});
    rb.call({"invoke"});
    EXPECT_EQ(n.get(), 9);
    // One write each from set(6), Tcl's own set to 7, and the radiobutton storing its value 9.
    EXPECT_EQ(writes, 3);
    // Tcl variables hold any text, so the write succeeds and the failure only appears when the
    // value is read as an integer. get throws, while get_or returns its fallback.
    tk::call({"set", n, "abc"});
    EXPECT_THROW(n.get(), tk::Error);
    EXPECT_EQ(n.get_or(-1), -1);
    std::string name = n.name();
    { tk::IntVar gone(1); name = gone.name(); }
    // "set" with only a name reads the variable, and Tcl raises an error because it was unset
    // together with its handle.
    EXPECT_THROW(tk::call({"set", name}), tk::Error);
    rb.destroy();
}

}  // namespace

namespace {

TEST(TkCallbacks, ABindingFillsOnlyTheFieldsItAsksFor) {
    auto frame = tk::Widget::create(tk::Widget::root(), "ttk::frame");
    // The defaults are what an event must hold for fields that were not requested, so each row
    // lists only the differences.
    struct Want {
        std::string widget = {}, type = {};
        int x = 0, y = 0, width = 0, height = 0;
        std::string data = {};
    };
    struct Row {
        const char* what;
        // Flags combined with bitwise or. They choose which %-codes go into the script and so what
        // Tk substitutes for each event.
        unsigned fields;
        const char* codes;  // the %-codes of the binding's script
        Want want;
    };
    const std::string path = frame.path();
    const Row rows[] = {
        {"none", tk::NO_FIELDS, "", {}},
        {"position", tk::F_XY, " %x %y", {}},
        {"widget and size (none in this event)", tk::F_WIDGET | tk::F_SIZE, " %W %w %h", {.widget = path}},
        {"all", tk::ALL_FIELDS, " %W %T %x %y %X %Y %b %w %h %D %s %k %K %A %d",
         {.widget = path, .type = "35", .data = "a b"}},
        {"data", tk::F_DATA, " %d", {.data = "a b"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::optional<tk::Event> got;
        tk::Command b = tk::bind(frame, "<<Probe>>", [&](const tk::Event& e) { got = e; }, false, r.fields);
        // The script is the command's name followed by the codes. This catches unwanted codes even
        // where the event's values equal the defaults, as in the position row.
        EXPECT_EQ(tk::call({"bind", frame, "<<Probe>>"}).str(), b.name() + r.codes);
        tk::event_generate(frame, "<<Probe>>", {"-data", "a b"});
        // Stops here if the callback never ran, because the checks below dereference the optional.
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->widget, r.want.widget);
        EXPECT_EQ(got->type, r.want.type);
        EXPECT_EQ(got->x, r.want.x);
        EXPECT_EQ(got->y, r.want.y);
        EXPECT_EQ(got->width, r.want.width);
        EXPECT_EQ(got->height, r.want.height);
        EXPECT_EQ(got->data, r.want.data);
        // Stays empty even in the row that requests every field, as a virtual event has no key.
        EXPECT_EQ(got->keysym, "");
    }
    frame.destroy();
}

}  // namespace
