#include "widgets/WindowIcon.h"

#include "tk/Call.h"
#include "tk/Error.h"
#include "tk/Functions.h"
#include "tk/Photo.h"

namespace {

const char* const ICON_PATH = "imgs/favicon.ico";

bool ico_reader_available() {
    static const bool available = [] {
        try {
            tk::call({"package", "require", "img::ico"});
            return true;
        } catch (const tk::Error&) {
            return false;
        }
    }();
    return available;
}

}  // namespace

void set_window_icon(const tk::Widget& window) {
    if (tk::call_str({"tk", "windowingsystem"}) == "x11" && ico_reader_available()) {
        // The window manager keeps its own copy of the pixels: the photo may go.
        tk::Photo icon = tk::Photo::from_file(ICON_PATH, "ico");
        tk::wm({"iconphoto", window, icon});
    } else {
        tk::wm({"iconbitmap", window, ICON_PATH});
    }
}
