#pragma once
#include "tk/Widget.h"

// Gives a window the program icon imgs/favicon.ico. Throws tk::Error when the
// file cannot be read.
void set_window_icon(const tk::Widget& window);
