#include "widgets/PadPictures.h"

#include <memory>

#include "widgets/Pictures.h"

const PadPictures& pad_pictures() {
    // One interpreter per process: the images live as long as it does.
    static std::unique_ptr<PadPictures> pictures;
    if (!pictures) {
        auto p = std::make_unique<PadPictures>();
        p->shift = load_picture("ShiftWhite.png");
        p->del = load_picture("DeleteWhite.png");
        p->esc = load_picture("XIconRed.png");
        p->ok = load_picture("OkIcon.png");
        pictures = std::move(p);
    }
    return *pictures;
}
