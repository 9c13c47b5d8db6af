#include "widgets/GrabHandover.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tk/Bind.h"
#include "tk/Call.h"
#include "tk/Command.h"
#include "tk/Error.h"
#include "tk/Functions.h"
#include "tk/Native.h"

namespace {

// What one taker took over, and the binding that gives it back should its
// window go without give_grab_back.
struct Taken {
    std::string taker;
    std::string holder;  // the grab window before; empty: nobody held it
    bool global = false;
    std::string focus;   // the focus before; empty: none known
    std::string master;  // the toplevel taker is transient for; empty: none
    tk::Command on_destroy;
};

// In the order taken. Main thread only, as every Tk call.
std::vector<std::unique_ptr<Taken>>& takers() {
    static std::vector<std::unique_ptr<Taken>> all;
    return all;
}

auto find_taker(const std::string& path) {
    auto& all = takers();
    return std::find_if(all.begin(), all.end(), [&](const auto& t) { return t->taker == path; });
}

// `path` is `top` or one of its descendants.
bool inside(const std::string& path, const std::string& top) {
    return path == top || path.starts_with(top + ".");
}

bool on_screen(const std::string& path) {
    const tk::Widget w(path);
    return w.exists() && tk::winfo_int("ismapped", w) == 1;
}

// Whether the toplevel `top` is on the screen or comes back with the main
// window: iconified, or withdrawn by the toolkit along with a master of its
// own that comes back. A transient of a window withdrawn for good would never
// show; the taker then shows on its own, as the toolkit's box does over a
// parent that is not on the screen.
bool comes_back(std::string top) {
    for (;;) {
        if (tk::wm({"state", top}).str() != "withdrawn") return true;
        const std::string master = tk::wm({"transient", top}).str();
        if (master.empty() || tk::winfo_int("ismapped", tk::Widget(master)) == 1) return false;
        top = master;
    }
}

// Watches on the toolkit's dialogs that takers stand above, by path. The
// toolkit withdraws its file and folder dialogs when they end, and keeps
// their windows for the next time.
std::map<std::string, tk::XEvents>& dialog_watches() {
    static std::map<std::string, tk::XEvents> watches;
    return watches;
}

// The toolkit dialog `dialog` was unmapped. Withdrawn along with its own
// master (the main window iconified), it comes back with it, and those
// standing above it come back with it too. Withdrawn on its own (it ended),
// those standing above it would be withdrawn with it, and one of them holds
// the grab: they stand above its own master instead, before the toolkit acts
// on the unmap for them, so they never leave the screen.
void dialog_unmapped(const std::string& dialog) {
    const std::string master = tk::wm({"transient", dialog}).str();
    if (!master.empty() && tk::winfo_int("ismapped", tk::Widget(master)) == 0) return;
    for (const auto& above : takers()) {
        if (above->master != dialog) continue;
        above->master = master;
        if (tk::Widget(above->taker).exists()) tk::wm({"transient", above->taker, master});
    }
}

// Called before the first taker is made transient for `dialog`: the watch
// must see the unmap before the toolkit's own handler for that transient,
// and handlers run in the order they were made.
void watch_dialog(const std::string& dialog) {
    auto& watches = dialog_watches();
    if (watches.count(dialog) != 0) return;
    watches.emplace(dialog, tk::XEvents(tk::Widget(dialog), StructureNotifyMask, [dialog](const XEvent& e) {
                        if (e.type == UnmapNotify) {
                            dialog_unmapped(dialog);
                        } else if (e.type == DestroyNotify) {
                            dialog_watches().erase(dialog);
                        }
                    }));
}

// Whether `top`, holding the grab and no taker, is a toolkit dialog (a file or
// folder dialog): a toplevel that the window manager stacks, unlike a menu.
bool is_toolkit_dialog(const std::string& top) {
    return top != "." && tk::wm({"overrideredirect", top}).to_int() == 0;
}

// The toplevel t stands above: the taker or toolkit dialog below it, else
// `over`'s. A menu holding the grab has a global grab that keeps clicks
// from the window manager, and is not stacked by it.
std::string master_for(const Taken& t, const tk::Widget& over) {
    if (!t.holder.empty()) {
        const std::string below = tk::winfo("toplevel", tk::Widget(t.holder)).str();
        if (find_taker(below) != takers().end()) return below;
        if (is_toolkit_dialog(below)) {
            watch_dialog(below);
            return below;
        }
    }
    return tk::winfo("toplevel", over).str();
}

// Those standing above `going` stand above its own master from now on.
void hand_on_master(const Taken& going) {
    for (const auto& above : takers()) {
        if (above->master != going.taker) continue;
        above->master = going.master;
        if (going.master.empty() || !tk::Widget(going.master).exists() || !tk::Widget(above->taker).exists())
            continue;
        tk::wm({"transient", above->taker, going.master});
    }
}

void restore(const Taken& t) {
    const std::string now = tk::grab_current();
    // A grab someone took after this taker (a toolkit file dialog) is theirs to give back.
    if (!now.empty() && !inside(now, t.taker)) return;
    // The focus first: while the taker still has the keyboard, it really
    // moves. Otherwise (another application has it, or the taker's window is
    // already going and the toolkit has let go of it) the window below gets
    // it back as its own focus, which it takes as soon as the keyboard comes.
    if (!t.focus.empty() && !inside(t.focus, t.taker) && tk::Widget(t.focus).exists())
        tk::call({"focus", t.focus});
    if (!now.empty()) tk::call({"grab", "release", now});
    if (!t.holder.empty() && on_screen(t.holder)) {
        if (t.global)
            tk::call({"grab", "set", "-global", t.holder});
        else
            tk::call({"grab", "set", t.holder});
    }
}

}  // namespace

void remember_grab_holder(const tk::Widget& taker, const tk::Widget& over) {
    if (find_taker(taker.path()) != takers().end()) return;
    auto t = std::make_unique<Taken>();
    t->taker = taker.path();
    t->holder = tk::call_str({"grab", "current", taker});
    if (inside(t->holder, t->taker)) t->holder.clear();
    if (!t->holder.empty()) t->global = tk::call_str({"grab", "status", t->holder}) == "global";
    t->focus = tk::call_str({"focus"});
    // Without the keyboard (no window manager gave it to us) the holder's own
    // focus is what it gets back.
    if (t->focus.empty() && !t->holder.empty()) t->focus = tk::call_str({"focus", "-lastfor", t->holder});
    const std::string master = master_for(*t, over);
    if (master != t->taker && comes_back(master)) {
        tk::wm({"transient", taker, master});
        t->master = master;
    }
    const std::string path = t->taker;
    t->on_destroy = tk::bind(
        taker, "<Destroy>",
        [path](const tk::Event& e) {
            if (e.widget == path) give_grab_back(tk::Widget(path));
        },
        true, tk::F_WIDGET);
    takers().push_back(std::move(t));
}

void keep_with_master(const tk::Widget& taker) {
    const std::string master = tk::wm({"transient", taker}).str();
    // Told its master again, the toolkit withdraws a window whose master is
    // not mapped, and maps it again with its master.
    if (!master.empty() && tk::winfo_int("ismapped", tk::Widget(master)) == 0)
        tk::wm({"transient", taker, master});
}

void give_grab_back(const tk::Widget& taker) {
    auto& all = takers();
    const auto it = find_taker(taker.path());
    if (it == all.end()) return;
    const std::unique_ptr<Taken> t = std::move(*it);
    all.erase(it);
    try {
        if (tk::main_window_count() > 0) hand_on_master(*t);
    } catch (const tk::Error&) {
        // A window in it is going with the application: nothing left to stack.
    }
    // One that took over from this taker and is still up gets what this one
    // took over, and gives it back when it goes.
    bool handed_on = false;
    for (const auto& above : all) {
        if (above->holder != t->taker) continue;
        above->holder = t->holder;
        above->global = t->global;
        if (above->focus.empty() || inside(above->focus, t->taker)) above->focus = t->focus;
        handed_on = true;
    }
    if (handed_on || tk::main_window_count() == 0) return;
    try {
        restore(*t);
    } catch (const tk::Error&) {
        // The application is going, or another application holds the grab:
        // as the toolkit's own boxes, nothing more to give back.
    }
}
