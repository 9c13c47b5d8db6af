#include "widgets/PadPictures.h"

#include <memory>

const PadPictures& pad_pictures() {
    // One interpreter per process: the images live as long as it does.
    static std::unique_ptr<PadPictures> pictures;
    if (!pictures) {
        auto p = std::make_unique<PadPictures>();
        p->shift = tk::Photo::from_file("imgs/ShiftWhite.png");
        p->del = tk::Photo::from_file("imgs/DeleteWhite.png");
        p->esc = tk::Photo::from_file("imgs/XIconRed.png");
        p->ok = tk::Photo::from_file("imgs/OkIcon.png");
        pictures = std::move(p);
    }
    return *pictures;
}
