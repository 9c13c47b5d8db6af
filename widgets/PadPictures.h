#pragma once
// The pictures of the pads' keys, read once per run and shared by every pad
// and keyboard (a key shows its picture by name).
#include <string>

#include "tk/Photo.h"

struct PadPictures {
    tk::Photo shift;   // imgs/ShiftWhite.png
    tk::Photo del;     // imgs/DeleteWhite.png
    tk::Photo esc;     // imgs/XIconRed.png
    tk::Photo ok;      // imgs/OkIcon.png
};

// Reads the four pictures on the first call (tk::Error when one cannot be
// read: call it at start-up so that a missing picture stops the program
// there) and returns the same set afterwards.
const PadPictures& pad_pictures();
