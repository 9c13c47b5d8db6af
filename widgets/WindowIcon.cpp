#include "widgets/WindowIcon.h"

#include "tk/Functions.h"

void set_window_icon(const tk::Widget& window) { tk::set_icon_from_ico(window, "imgs/favicon.ico", false); }
