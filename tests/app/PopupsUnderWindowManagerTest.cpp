// The popups on a desktop: a window manager raises the window it is clicked
// on. A popup holds the grab, so the main window takes no input while it is
// open; were the popup to go under the main window, the program would look
// hung. Only here does the suite run a window manager (openbox, on the test
// process's own X server) and click with the X server's own pointer.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/DesktopWindows.h"
#include "tests/app/GuiRig.h"
#include "tests/app/Tightenings.h"
#include "tests/support/wm/WindowManager.h"
#include "tk/Bind.h"
#include "tk/Timer.h"

using namespace apptest;

namespace {

constexpr auto kWait = std::chrono::seconds(8);

// Counts the mouse presses that reach w, on a binding tag of the test's own
// put before w's tags; w's tags are as they were afterwards.
class PressesReaching {
public:
    explicit PressesReaching(const tk::Widget& w) : _w(w), _tags(tk::call({"bindtags", w}).to_strings()) {
        std::vector<std::string> tags = _tags;
        tags.insert(tags.begin(), kTag);
        tk::call({"bindtags", _w, tk::Obj(tags)});
    }
    ~PressesReaching() {
        if (_w.exists()) tk::call({"bindtags", _w, tk::Obj(_tags)});
    }
    PressesReaching(const PressesReaching&) = delete;
    PressesReaching& operator=(const PressesReaching&) = delete;
    int count = 0;

private:
    static constexpr const char* kTag = "MarvaneTestPresses";
    tk::Widget _w;
    std::vector<std::string> _tags;
    tk::Command _binding = tk::bind(kTag, "<ButtonPress>", [this](const tk::Event&) { ++count; });
};

struct Row {
    const char* name;
    std::function<void(GuiRig&)> before;              // the main window made ready
    std::function<void(GuiRig&, RealPointer&)> open;  // as the operator opens it
    bool waits;                                       // opening returns only once the popup is gone
    const char* key;                                  // a pad's key pressed after the click
    std::function<std::string(GuiRig&)> field;        // the text the key changes
};

void show_tab(GuiRig& rig, int tab) {
    rig.gui->notebook.call({"select", tab});
    tk::test::pump();
}

std::string entry_text(const tk::Widget& entry) { return entry.call({"get"}).str(); }

// A pad: opened by a double click on a field of Programs & Settings; its key
// `key` changes that field.
Row pad(const char* name, GuiWdg GuiPrgs::*field, const char* key) {
    auto entry = [field](GuiRig& rig) { return ((*rig.gui->prgs_obj).*field)._wdg; };
    return {name,
            [entry](GuiRig& rig) {
                show_tab(rig, 2);
                ASSERT_TRUE(tk::test::pump_until([&] { return tk::winfo_int("viewable", entry(rig)) == 1; }));
            },
            [entry](GuiRig& rig, RealPointer& pointer) { click_middle(pointer, entry(rig), 2); }, false, key,
            [entry](GuiRig& rig) { return entry_text(entry(rig)); }};
}

std::vector<Row> rows() {
    return {
        pad("number pad: double click on TORQUE TARGET", &GuiPrgs::entry_tqtarg, "7"),
        pad("keyboard pad: double click on DESCRIPTION", &GuiPrgs::entry_descr, "a"),
        {"connection popup: Actions > Connect", [](GuiRig&) {},
         [](GuiRig&, RealPointer&) { invoke("Actions", "Connect"); }, false, nullptr, nullptr},
        {"auto-paste popup: Other > Autopaste torque value", [](GuiRig&) {},
         [](GuiRig&, RealPointer&) { invoke("Other", "Autopaste torque value   "); }, true, nullptr,
         nullptr},
        {"progress popup: Actions > Download", [](GuiRig& rig) { rig.connect(); },
         [](GuiRig&, RealPointer&) { invoke("Actions", "Download"); }, false, nullptr, nullptr},
        {"comparison popup: Compare in the results' menu",
         [](GuiRig& rig) {
             // Two tightenings of one report: its rows are listed together.
             for (std::int64_t id : {0, 1}) {
                 rig.receive(start({.id = id, .screws = 2}));
                 rig.receive(samples(id, {1.0, 2.0, 3.0}));
                 rig.receive(peak("2.5"));
                 rig.receive(result(id, record(id + 1), id == 0));
             }
             show_tab(rig, 1);
             const tk::Widget list = rig.gui->table_obj->_table;
             list.call({"selection", "set", 0, "end"});
             tk::event_generate(list, "<<ListboxSelect>>");
             tk::test::pump();
         },
         [](GuiRig& rig, RealPointer&) {
             const tk::Widget list = rig.gui->table_obj->_table;
             const Rect r = on_screen(list);
             tk::event_generate(list, "<ButtonPress-3>", {"-x", 4, "-y", 4, "-rootx", r.x + 4, "-rooty", r.y + 4});
             tk::test::pump();
             ASSERT_TRUE(rig.gui->table_obj->popup_compare) << "the results' menu did not come up";
             const tk::Widget menu = rig.gui->table_obj->popup_compare->_menu;
             // As a click on the entry does: the menu goes, then its command runs.
             tk::call({"::tk::MenuUnpost", menu});
             menu.call({"invoke", "Compare"});
         },
         false, nullptr, nullptr},
    };
}

// Once the popup is up: the click on the main window, what the window
// manager made of it, and a pad's key after it.
void click_beside_the_popup(const Row& row, GuiRig& rig, WindowManager& wm, RealPointer& pointer,
                            const tk::Widget& popup) {
    ASSERT_TRUE(wm.settle());
    ASSERT_TRUE(above_main(wm, popup)) << "the popup opened under the main window; " << stacking_text(wm);

    const auto spot = spot_beside(popup);
    ASSERT_TRUE(spot);
    const tk::Widget target(tk::call({"winfo", "containing", spot->first, spot->second}).str());
    ASSERT_EQ(tk::winfo("toplevel", target).str(), ".");
    PressesReaching presses(target);
    pointer.click(spot->first, spot->second);
    ASSERT_TRUE(wm.settle()) << "the window manager did not answer after the click";
    tk::call({"update"});
    EXPECT_TRUE(above_main(wm, popup)) << "a click on the main window hid the popup; " << stacking_text(wm);
    EXPECT_EQ(presses.count, 0) << "the click on the main window reached it while the popup holds the grab";
    EXPECT_EQ(tk::grab_current(), popup.path());

    if (!row.key) return;
    const std::optional<tk::Widget> key = descendant(popup, row.key);
    ASSERT_TRUE(key) << "the pad has no key " << row.key;
    const std::string before = row.field(rig);
    click_middle(pointer, *key);
    EXPECT_TRUE(tk::test::pump_until([&] { return row.field(rig) != before; }, kWait))
        << "the pad's key " << row.key << " did not change the field (still \"" << before << "\")";
}

// The premise of the table: this window manager raises the window it is
// clicked on, over a window that is not transient for it.
TEST(PopupsUnderAWindowManager, AClickedMainWindowRisesOverAPlainWindow) {
    WindowManager wm;
    ASSERT_TRUE(wm.running()) << wm.failure();
    RealPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no XTEST on the test's X server";
    GuiRig rig;
    ASSERT_NO_FATAL_FAILURE(main_window_full_size(wm));
    struct Plain {
        tk::Widget w = tk::Widget::create(tk::Widget::root(), "toplevel");
        ~Plain() {
            if (w.exists()) w.destroy();
        }
    } own;
    const tk::Widget& plain = own.w;
    tk::wm({"geometry", plain, "200x100+100+100"});
    ASSERT_TRUE(tk::test::pump_until([&] { return tk::winfo_int("viewable", plain) == 1; }));
    ASSERT_TRUE(wm.settle());
    ASSERT_TRUE(above_main(wm, plain)) << stacking_text(wm);
    const auto spot = spot_beside(plain);
    ASSERT_TRUE(spot);
    pointer.click(spot->first, spot->second);
    ASSERT_TRUE(wm.settle());
    EXPECT_FALSE(above_main(wm, plain)) << stacking_text(wm);
}

TEST(PopupsUnderAWindowManager, StayAboveTheMainWindowWhenItIsClicked) {
    WindowManager wm;
    ASSERT_TRUE(wm.running()) << wm.failure();
    RealPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no XTEST on the test's X server";
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        GuiRig rig;
        ASSERT_NO_FATAL_FAILURE(main_window_full_size(wm));
        ASSERT_NO_FATAL_FAILURE(row.before(rig));
        // The checks run from a timer once the popup is up: opening the
        // auto-paste popup waits in the toolkit's loop until it is gone.
        bool opened = false, done = false;
        tk::Timer check;
        const auto give_up = std::chrono::steady_clock::now() + kWait;
        std::function<void()> poll = [&] {
            const std::optional<tk::Widget> popup = grab_holder_shown();
            if (!popup && row.waits && std::chrono::steady_clock::now() >= give_up) {
                // Its opening would wait for ever otherwise.
                ADD_FAILURE() << "no popup came up holding the grab";
                for (const tk::Obj& child : tk::call({"winfo", "children", "."}).to_list())
                    if (tk::winfo("class", tk::Widget(child.str())).str() == "Toplevel") tk::Widget(child.str()).destroy();
                return;
            }
            if (!popup || !(opened || row.waits)) {
                check = tk::after(10, poll);
                return;
            }
            click_beside_the_popup(row, rig, wm, pointer, *popup);
            tk::test::request_close(*popup);
            done = true;
        };
        check = tk::after(10, poll);
        row.open(rig, pointer);
        opened = true;
        EXPECT_TRUE(tk::test::pump_until([&] { return done; }, kWait)) << "no popup came up holding the grab";
        check.cancel();
        tk::test::pump();
    }
}

}  // namespace
