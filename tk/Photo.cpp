/*
 * Creates Tk photo images under generated names, then fills, measures, saves and deletes them. The
 * C++ side holds only the name, and a factory wraps it in a Photo after Tk has created the image,
 * so a failed creation leaves no handle behind. Work goes through Tcl commands except in put(),
 * which hands pixels to Tk's C interface. An empty name marks a handle that owns nothing, the
 * state a move leaves behind.
 */
#include "tk/Photo.h"

#include <tcl.h>
#include <tk.h>

#include <bit>
#include <limits>

#include "tk/Call.h"
#include "tk/Error.h"
#include "tk/Interp.h"

namespace tk {

namespace {
// Only ever counts up, so a deleted image's name is not handed out again.
unsigned long g_next_id = 0;
std::string fresh_name() { return "marvane_img" + std::to_string(++g_next_id); }

// A photo of a fresh name from "-file" or "-data"; the reader Tk picks unless
// a format is given.
std::string create_photo(const char* source_option, const Obj& source, std::string_view format) {
    std::string name = fresh_name();
    if (format.empty())
        call({"image", "create", "photo", name, source_option, source});
    else
        call({"image", "create", "photo", name, source_option, source, "-format", format});
    return name;
}
}  // namespace

Photo Photo::from_file(const std::string& path, std::string_view format) {
    return Photo(create_photo("-file", path, format));
}

Photo Photo::from_data(std::span<const std::uint8_t> bytes, std::string_view format) {
    // Tk makes an empty photo of empty data; here that is a missing picture.
    if (bytes.empty()) throw Error("no picture data");
    // Tcl takes the length as an int, so this check must come before the cast below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw Error("picture data too large");
    // One binary value (a byte array): the readers get the bytes as they
    // are, with no text conversion on the way.
    Obj data = Obj::borrow(Tcl_NewByteArrayObj(bytes.data(), static_cast<int>(bytes.size())));
    return Photo(create_photo("-data", data, format));
}

Photo Photo::blank(int width, int height) {
    std::string name = fresh_name();
    call({"image", "create", "photo", name, "-width", width, "-height", height});
    return Photo(name);
}

Photo::Photo(Photo&& o) noexcept : _name(std::move(o._name)) { o._name.clear(); }

Photo& Photo::operator=(Photo&& o) noexcept {
    if (this != &o) {
        // Takes over the old name, so the old image is deleted when this block ends, after the new
        // name is in place.
        Photo dead(std::move(*this));
        _name = std::move(o._name);
        o._name.clear();
    }
    return *this;
}

Photo::~Photo() {
    if (_name.empty() || !Interp::exists()) return;
    // The image may already have been deleted by name, and a destructor must not throw.
    try {
        call({"image", "delete", _name});
    } catch (const std::exception&) {
    }
}

int Photo::width() const { return call({"image", "width", _name}).to_int(); }
int Photo::height() const { return call({"image", "height", _name}).to_int(); }

void Photo::put(const std::uint8_t* pixels, int width, int height, int stride_bytes, Pixels_e layout) {
    Tcl_Interp* interp = Interp::raw();
    Tk_PhotoHandle h = Tk_FindPhoto(interp, _name.c_str());
    if (!h) throw Error("no photo image \"" + _name + "\"");
    Tk_PhotoImageBlock block{};
    // Tk's block has a non-const pointer, but the pixels are only read.
    block.pixelPtr = const_cast<unsigned char*>(pixels);
    block.width = width;
    block.height = height;
    // Bytes from one row to the next, which may exceed width * 4 when rows are padded.
    block.pitch = stride_bytes;
    block.pixelSize = 4;
    if (layout == Pixels_e::RGBA8888) {
        block.offset[0] = 0, block.offset[1] = 1, block.offset[2] = 2, block.offset[3] = 3;
    } else if constexpr (std::endian::native == std::endian::little) {
        // The word AARRGGBB lies in memory as B, G, R, A on a little-endian machine, so red is at
        // byte 2 and alpha at 3.
        block.offset[0] = 2, block.offset[1] = 1, block.offset[2] = 0, block.offset[3] = 3;
    } else {
        block.offset[0] = 1, block.offset[1] = 2, block.offset[2] = 3, block.offset[3] = 0;
    }
    // The size is set first because putting a block can enlarge a photo but not shrink it.
    // COMPOSITE_SET overwrites the old pixels instead of blending with them.
    if (Tk_PhotoSetSize(interp, h, width, height) != TCL_OK ||
        Tk_PhotoPutBlock(interp, h, &block, 0, 0, width, height, TK_PHOTO_COMPOSITE_SET) != TCL_OK) {
        // The message must be copied before the reset clears it.
        std::string msg = Tcl_GetStringResult(interp);
        Tcl_ResetResult(interp);
        throw Error(msg);
    }
}

// Tk makes each image's name a command, so the name itself is the first word.
void Photo::write(const std::string& path, std::string_view format) const {
    call({_name, "write", path, "-format", format});
}

}  // namespace tk
