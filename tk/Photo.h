#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tk/Obj.h"

namespace tk {

// A Tk photo image owned by this handle ("image delete" when it dies).
// Widgets show it by name: {"-image", photo}.
class Photo {
public:
    // Pixel layouts accepted by put(): RGBA8888 is bytes R,G,B,A; ARGB32 is
    // cairo's native-endian 32-bit word 0xAARRGGBB.
    enum class Pixels_e { RGBA8888 = 0, ARGB32 = 1 };

    Photo() = default;
    // Reads a picture file (PNG and GIF natively; more once the Img package
    // is loaded). Throws tk::Error when it cannot be read.
    static Photo from_file(const std::string& path, std::string_view format = {});
    // The same from a picture's bytes held in memory (handed over as one
    // binary value, never as text). Throws tk::Error when they cannot be read.
    static Photo from_data(std::span<const std::uint8_t> bytes, std::string_view format = {});
    static Photo blank(int width, int height);

    Photo(Photo&& o) noexcept;
    Photo& operator=(Photo&& o) noexcept;
    Photo(const Photo&) = delete;
    Photo& operator=(const Photo&) = delete;
    ~Photo();

    const std::string& name() const { return _name; }
    bool valid() const { return !_name.empty(); }
    operator Obj() const { return Obj(_name); }

    int width() const;
    int height() const;

    // Replaces the whole picture by a width x height pixel buffer in one
    // Tk_PhotoPutBlock (the photo takes the buffer's size).
    void put(const std::uint8_t* pixels, int width, int height, int stride_bytes, Pixels_e layout);
    void write(const std::string& path, std::string_view format) const;

private:
    explicit Photo(std::string name) : _name(std::move(name)) {}
    std::string _name;
};

}  // namespace tk
