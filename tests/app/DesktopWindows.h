#pragma once
// The program's windows as the window manager shows them, for the tests that
// run one (tests/support/wm): where a window lies on the screen, a point of it
// that no other window covers, the operator's clicks there, and openbox's
// stacking in words for a failure's message.
//
//   WindowManager wm;
//   RealPointer pointer;
//   main_window_full_size(wm);
//   if (const auto spot = visible_spot(tk::Widget::root(), {popup})) pointer.click(spot->first, spot->second);
//   ASSERT_TRUE(wm.settle());
//   EXPECT_TRUE(above_main(wm, popup)) << stacking_text(wm);
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tk/TkTest.h"
#include "tests/support/wm/WindowManager.h"
#include "tk/Call.h"
#include "tk/Functions.h"
#include "tk/Widget.h"

namespace apptest {

inline unsigned long window_id(const tk::Widget& w) { return std::stoul(tk::winfo("id", w).str(), nullptr, 0); }

struct Rect {
    int x, y, width, height;
    bool holds(int px, int py, int margin) const {
        return px >= x - margin && px < x + width + margin && py >= y - margin && py < y + height + margin;
    }
};

inline Rect on_screen(const tk::Widget& w) {
    return {tk::winfo_int("rootx", w), tk::winfo_int("rooty", w), tk::winfo_int("width", w),
            tk::winfo_int("height", w)};
}

inline std::string text(const Rect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
           std::to_string(r.y);
}

// The middle of w on the screen.
inline void click_middle(RealPointer& pointer, const tk::Widget& w, int count = 1) {
    const Rect r = on_screen(w);
    pointer.click(r.x + r.width / 2, r.y + r.height / 2, 1, count);
}

// The toplevel w with the window manager's frame around it. Its position is
// the frame's (as `wm geometry` tells it); the frame's left border is taken for
// the right and bottom ones too, with room for a resize handle at the bottom.
inline Rect frame_on_screen(const tk::Widget& w) {
    const Rect client = on_screen(w);
    const std::string geometry = tk::wm({"geometry", w}).str();
    const std::size_t at = geometry.find_first_of("+-");
    int x = client.x, y = client.y;
    if (at != std::string::npos) {
        const std::size_t second = geometry.find_first_of("+-", at + 1);
        x = std::stoi(geometry.substr(at + 1, second - at - 1));
        y = std::stoi(geometry.substr(second + 1));
    }
    const int border = client.x - x;
    return {x, y, client.width + 2 * border, client.y - y + client.height + border + 6};
}

// A point of w that none of the toplevels `covering` covers, frames included;
// none when they cover it all.
inline std::optional<std::pair<int, int>> visible_spot(const tk::Widget& w, const std::vector<tk::Widget>& covering) {
    const Rect r = on_screen(w);
    std::vector<Rect> over;
    for (const tk::Widget& c : covering) over.push_back(frame_on_screen(c));
    constexpr int kInset = 3;
    const int right = std::min(r.x + r.width, tk::winfo_int("screenwidth", w)) - kInset;
    const int bottom = std::min(r.y + r.height, tk::winfo_int("screenheight", w)) - kInset;
    for (int y = bottom; y >= std::max(r.y, 0) + kInset; y -= 3)
        for (int x = right; x >= std::max(r.x, 0) + kInset; x -= 3) {
            bool covered = false;
            for (const Rect& o : over) covered = covered || o.holds(x, y, 2);
            if (!covered) return std::make_pair(x, y);
        }
    return std::nullopt;
}

// A point of the main window that `popup` does not cover; none (and a
// failure) when it covers it all.
inline std::optional<std::pair<int, int>> spot_beside(const tk::Widget& popup) {
    const auto spot = visible_spot(tk::Widget::root(), {popup});
    if (!spot)
        ADD_FAILURE() << "the popup (" << text(on_screen(popup)) << ") covers the main window ("
                      << text(on_screen(tk::Widget::root())) << ")";
    return spot;
}

// The program's toplevels on the screen, the main window first.
inline std::vector<tk::Widget> program_windows() {
    std::vector<tk::Widget> out{tk::Widget::root()};
    for (const tk::Obj& child : tk::call({"winfo", "children", "."}).to_list()) {
        const tk::Widget w(child.str());
        if (tk::winfo("toplevel", w).str() == w.path() && tk::winfo_int("viewable", w) == 1) out.push_back(w);
    }
    return out;
}

// The toplevel holding the grab, once it is on the screen.
inline std::optional<tk::Widget> grab_holder_shown() {
    const std::string grab = tk::grab_current();
    if (grab.empty() || grab == ".") return std::nullopt;
    const tk::Widget w(grab);
    if (tk::winfo("toplevel", w).str() != grab || tk::winfo_int("viewable", w) != 1) return std::nullopt;
    return w;
}

// One of the program's toplevels in words: its title, or its path.
inline std::string window_name(const tk::Widget& w) {
    if (w.path() == ".") return "main window";
    const std::string title = tk::wm({"title", w}).str();
    return title.empty() || title == tk::winfo("name", w).str() ? w.path() : title;
}

// The window manager's stacking, bottom to top, each of the program's
// windows by its name.
inline std::string stacking_text(WindowManager& wm) {
    const std::vector<unsigned long> stacking = wm.stacking();
    std::vector<std::string> names(stacking.size(), "other");
    for (const tk::Widget& w : program_windows()) {
        const int place = wm.stacking_place(window_id(w));
        if (place >= 0 && place < static_cast<int>(names.size()))
            names[static_cast<std::size_t>(place)] = window_name(w);
    }
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return "the window manager stacks (bottom to top): " + text;
}

inline bool above_main(WindowManager& wm, const tk::Widget& w) {
    const int place = wm.stacking_place(window_id(w));
    return place >= 0 && place > wm.stacking_place(window_id(tk::Widget::root()));
}

// The widget named `name` inside w, at any depth.
inline std::optional<tk::Widget> descendant(const tk::Widget& w, const std::string& name) {
    for (const tk::Obj& child : tk::call({"winfo", "children", w}).to_list()) {
        const tk::Widget c(child.str());
        if (tk::winfo("name", c).str() == name) return c;
        if (auto deeper = descendant(c, name)) return deeper;
    }
    return std::nullopt;
}

// The main window about as large as the program opens it, whatever earlier
// tests of the process left, so that every popup leaves some of it uncovered.
inline void main_window_full_size(WindowManager& wm) {
    const tk::Widget main = tk::Widget::root();
    tk::wm({"geometry", main, "1200x800+10+10"});
    ASSERT_TRUE(tk::test::pump_until(
        [&] { return tk::winfo_int("width", main) == 1200 && tk::winfo_int("height", main) == 800; }));
    ASSERT_TRUE(wm.settle());
}

}  // namespace apptest
