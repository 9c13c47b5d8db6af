#pragma once
// The pictures of the pads' keys, read once per run and shared by every pad
// and keyboard (a key shows its picture by name).
#include <string>

#include "tk/Photo.h"

struct PadPictures {
    tk::Photo shift;   // ShiftWhite.png
    tk::Photo del;     // DeleteWhite.png
    tk::Photo esc;     // XIconRed.png
    tk::Photo ok;      // OkIcon.png
};

// Makes the four photos on the first call (tk::Error when one cannot be
// read: call it at start-up so that such a failure stops the program there)
// and returns the same set afterwards.
const PadPictures& pad_pictures();
