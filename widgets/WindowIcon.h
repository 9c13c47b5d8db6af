#pragma once
#include "tk/Widget.h"

// Gives a window the program icon imgs/favicon.ico. X11 cannot take an .ico
// file as it stands, so there the picture is read through the Img package
// into a photo first. Throws tk::Error when the file cannot be read.
void set_window_icon(const tk::Widget& window);
