#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "tk/Obj.h"
#include "tk/Widget.h"

// Thin typed calls for what the program needs beyond widgets; anything else
// goes through tk::call with an argument vector.
namespace tk {

// --- event loop ---
bool do_one_event(bool wait);  // Tcl_DoOneEvent; true when an event was handled
void update();                 // everything pending, without waiting
void update_idletasks();
void main_loop();              // until the last main window is gone (Tk_MainLoop)
int main_window_count();

// --- themed styles ---
void style_configure(std::string_view style, std::initializer_list<Obj> options);
void style_map(std::string_view style, std::initializer_list<Obj> options);
std::string style_lookup(std::string_view style, std::string_view option);
void style_theme_use(std::string_view theme);

// --- modality ---
void grab_set(const Widget& w);
void grab_release(const Widget& w);
std::string grab_current();     // "" when nobody holds it
void wait_window(const Widget& w);  // tkwait window: runs the event loop until w is destroyed
void event_generate(const Widget& w, std::string_view sequence, std::initializer_list<Obj> options = {});
// Shows a menu at screen position x, y (tk_popup).
void popup_menu(const Widget& menu, int x, int y);

// --- dialogs (modal, run the event loop) ---
// tk_messageBox with options ("-title", "-message", "-icon", "-type",
// "-parent", ...); returns the button name ("ok", "yes", "cancel", ...).
std::string message_box(std::initializer_list<Obj> options);
// tk_getSaveFile / tk_getOpenFile / tk_chooseDirectory: "" when cancelled.
std::string get_save_file(std::initializer_list<Obj> options);
std::string get_open_file(std::initializer_list<Obj> options);
std::string choose_directory(std::initializer_list<Obj> options);

// --- winfo / wm ---
Obj winfo(std::string_view what, const Widget& w);  // winfo what w
int winfo_int(std::string_view what, const Widget& w);
Obj wm(std::initializer_list<Obj> args);          // wm args...
double pixels_per_inch(const Widget& w = Widget::root());  // winfo fpixels w 1i
// Sets w's window icon from every picture of an .ico file's bytes (Img
// package's reader); with for_new_windows, toplevels made later get it too.
// Throws tk::Error when the package is missing or the bytes hold no icon.
void set_icon_from_ico(const Widget& w, std::span<const std::uint8_t> ico, bool for_new_windows);

// --- fonts ---
int font_measure(const Obj& font, std::string_view utf8);      // width in pixels
int font_metric(const Obj& font, std::string_view option);     // "-linespace", "-ascent", ...
std::string font_actual(const Obj& font, std::string_view option);  // "-family", "-size", ...

}  // namespace tk
