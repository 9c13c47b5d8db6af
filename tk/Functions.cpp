/*
 * Thin C++ wrappers that turn typed arguments into Tcl words and run them through call(), so a
 * failing Tk command arrives as tk::Error. The event loop functions are the exception: apart from
 * the two update calls they use the C library directly. Several wrappers run the event loop before
 * they return, so callbacks may run and widgets may vanish during the call. Only the icon function
 * has logic of its own.
 */
#include "tk/Functions.h"

#include <tcl.h>
#include <tk.h>

#include <vector>

#include "tk/Call.h"
#include "tk/Error.h"
#include "tk/Photo.h"

namespace tk {

namespace {
// Joins the fixed command words and the caller's options into one vector, as two initializer lists
// cannot be concatenated directly.
Obj call_with(std::initializer_list<Obj> head, std::initializer_list<Obj> tail) {
    std::vector<Obj> v(head);
    v.insert(v.end(), tail.begin(), tail.end());
    return call(v);
}
}  // namespace

// Without wait it returns false at once when no event is ready, so a caller can loop until the
// queue is drained.
bool do_one_event(bool wait) { return Tcl_DoOneEvent(wait ? TCL_ALL_EVENTS : (TCL_ALL_EVENTS | TCL_DONT_WAIT)) != 0; }
void update() { call({"update"}); }
void update_idletasks() { call({"update", "idletasks"}); }
void main_loop() { Tk_MainLoop(); }
int main_window_count() { return Tk_GetNumMainWindows(); }

void style_configure(std::string_view style, std::initializer_list<Obj> options) {
    call_with({"ttk::style", "configure", style}, options);
}
void style_map(std::string_view style, std::initializer_list<Obj> options) {
    call_with({"ttk::style", "map", style}, options);
}
std::string style_lookup(std::string_view style, std::string_view option) {
    return call({"ttk::style", "lookup", style, option}).str();
}
void style_theme_use(std::string_view theme) { call({"ttk::style", "theme", "use", theme}); }

void grab_set(const Widget& w) { call({"grab", "set", w}); }
void grab_release(const Widget& w) { call({"grab", "release", w}); }
std::string grab_current() { return call({"grab", "current"}).str(); }
// Handles events until w is destroyed, so callbacks run while the caller is still inside this
// call.
void wait_window(const Widget& w) { call({"tkwait", "window", w}); }
void event_generate(const Widget& w, std::string_view sequence, std::initializer_list<Obj> options) {
    call_with({"event", "generate", w, sequence}, options);
}
void popup_menu(const Widget& menu, int x, int y) { call({"tk_popup", menu, x, y}); }

std::string message_box(std::initializer_list<Obj> options) { return call_with({"tk_messageBox"}, options).str(); }
// The result is empty when the user cancels the dialog.
std::string get_save_file(std::initializer_list<Obj> options) { return call_with({"tk_getSaveFile"}, options).str(); }
std::string get_open_file(std::initializer_list<Obj> options) { return call_with({"tk_getOpenFile"}, options).str(); }
std::string choose_directory(std::initializer_list<Obj> options) {
    return call_with({"tk_chooseDirectory"}, options).str();
}

Obj winfo(std::string_view what, const Widget& w) { return call({"winfo", what, w}); }
int winfo_int(std::string_view what, const Widget& w) { return winfo(what, w).to_int(); }
Obj wm(std::initializer_list<Obj> args) { return call_with({"wm"}, args); }
// "1i" is Tk's notation for one inch, so the answer is the screen's pixels per inch as Tk sees it.
double pixels_per_inch(const Widget& w) { return call({"winfo", "fpixels", w, "1i"}).to_double(); }

void set_icon_from_ico(const Widget& w, std::span<const std::uint8_t> ico, bool for_new_windows) {
    call({"package", "require", "img::ico"});
    // The window manager picks the size it wants; Tk copies the pixels, so
    // the photos can go once the icon is set.
    std::vector<Photo> photos;
    // The number of images is not known beforehand, so indexes are tried until one fails. With
    // three images 0, 1 and 2 load and 3 ends the loop.
    for (int index = 0;; ++index) {
        try {
            photos.push_back(Photo::from_data(ico, "ico -index " + std::to_string(index)));
        } catch (const Error&) {
            // Failing on the first index means there is no usable image at all, so the caller gets
            // the error.
            if (index == 0) throw;
            break;
        }
    }
    std::vector<Obj> argv{Obj("wm"), Obj("iconphoto"), Obj(w)};
    // Tk expects -default between the window and the images; it also applies the icon to toplevels
    // created later.
    if (for_new_windows) argv.emplace_back("-default");
    for (const Photo& p : photos) argv.emplace_back(p);
    call(argv);
}

int font_measure(const Obj& font, std::string_view utf8) { return call({"font", "measure", font, utf8}).to_int(); }
int font_metric(const Obj& font, std::string_view option) { return call({"font", "metrics", font, option}).to_int(); }
std::string font_actual(const Obj& font, std::string_view option) {
    return call({"font", "actual", font, option}).str();
}

}  // namespace tk
