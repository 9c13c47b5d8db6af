/*
 * Looks up the icon's bytes by name and hands them to tk for the given window.
 */
#include "widgets/WindowIcon.h"

#include "tk/Functions.h"
#include "widgets/Pictures.h"

void set_window_icon(const tk::Widget& window) { tk::set_icon_from_ico(window, picture_bytes("favicon.ico"), false); }
