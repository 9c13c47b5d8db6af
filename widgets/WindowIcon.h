#pragma once
#include "tk/Widget.h"

// Gives a window the program icon (the built-in picture favicon.ico). Throws
// tk::Error when it cannot be read (the Img package missing).
void set_window_icon(const tk::Widget& window);
