// Conversions and the typed helpers other folders build on.
#include <gtest/gtest.h>

#include <tcl.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/tk/TkTest.h"
#include "tests/support/tmp/TestDir.h"
#include "tk/Tk.h"

namespace {

// Latin-1 maps each byte to the code point of the same number, so every byte must survive the trip
// through Tcl's Unicode strings.
TEST(TkText, Latin1RoundTripsThroughTk) {
    EXPECT_EQ(tk::call_str({"encoding", "system"}), "utf-8");
    std::string all;
    // Starts at 1: NUL has a special form in Tcl and is tested separately below.
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    tk::StringVar v;
    v.set_latin1(all);
    EXPECT_EQ(v.get_latin1(), all);
    EXPECT_EQ(v.get(), tk::latin1_to_utf8(all));
    auto lbl = tk::Widget::create(tk::Widget::root(), "ttk::label", {"-text", tk::Obj::latin1("\xB5m \xC4")});
    // Each byte from 0x80 up takes two in UTF-8: B5 becomes C2 B5 and C4 becomes C3 84.
    EXPECT_EQ(lbl.cget_str("-text"), "\xC2\xB5m \xC3\x84");
    EXPECT_EQ(lbl.cget("-text").to_latin1(), "\xB5m \xC4");
    lbl.destroy();

    // Going back to Latin-1 can lose text. A character above U+00FF becomes a single question mark
    // however many bytes it had, and input that is not valid UTF-8 passes through unchanged.
    struct Row {
        std::string utf8, latin1;
    } rows[] = {
        {"plain", "plain"},
        {"\xE2\x82\xAC 5", "? 5"},              // euro sign has no Latin-1 byte
        {"\xF0\x9F\x98\x80", "?"},              // outside the BMP
        {std::string("a\xC0\x80" "b"), std::string("a\0b", 3)},  // Tcl's NUL
        {"\xFF\xFE", "\xFF\xFE"},               // not UTF-8: kept as bytes
    };
    for (const Row& r : rows) EXPECT_EQ(tk::utf8_to_latin1(r.utf8), r.latin1) << "row " << r.utf8;
}

// Tcl keeps NUL and characters above U+FFFF in a form of its own; handed
// plain UTF-8 bytes, "string toupper" wrote past its buffer on a four-byte
// character and Tk cut text at the NUL.
TEST(TkText, NulAndFourByteCharactersCrossTheBoundary) {
    // text is the input, back is what Tcl returns for it, and upper is the result of Tcl's own
    // case conversion.
    struct Row {
        const char* name;
        // Strings with a NUL are built with an explicit length, since a plain literal would be cut
        // at the NUL.
        std::string text, back, upper;
    } rows[] = {
        {"NUL", std::string("a\0b", 3), std::string("a\0b", 3), std::string("A\0B", 3)},
        {"four bytes", "\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80X"},
        {"lone F0 byte", "\xF0x", "\xC3\xB0x", "\xC3\x90X"},  // read as Latin-1, like Tcl
        {"three bytes", "\xE2\x82\xAC\xC3\xA9", "\xE2\x82\xAC\xC3\xA9", "\xE2\x82\xAC\xC3\x89"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const tk::Obj o(r.text);
        EXPECT_EQ(o.str(), r.back);
        EXPECT_EQ(tk::call_str({"string", "toupper", o}), r.upper);
        // The same string as Tcl's own decoder makes of these bytes.
        const tk::Obj bytes = tk::Obj::borrow(Tcl_NewByteArrayObj(
            reinterpret_cast<const unsigned char*>(r.text.data()), static_cast<int>(r.text.size())));
        EXPECT_EQ(tk::call_str({"string", "equal", tk::call({"encoding", "convertfrom", "utf-8", bytes}), o}), "1");

        tk::StringVar v(r.text);
        auto entry = tk::Widget::create(tk::Widget::root(), "ttk::entry", {"-textvariable", v});
        // Typing into the entry writes the text back to the linked variable, so it crosses the
        // boundary in both directions.
        entry.call({"insert", "end", "!"});
        EXPECT_EQ(v.get(), r.back + "!");
        EXPECT_EQ(entry.call({"get"}).str(), r.back + "!");
        entry.destroy();
    }
    tk::StringVar unit;
    unit.set_latin1(std::string("ab\0\xB5", 4));
    auto label = tk::Widget::create(tk::Widget::root(), "ttk::label", {"-textvariable", unit});
    // Counts characters, not bytes: a, b, NUL and the micro sign make 4, although the last two
    // each take two bytes inside Tcl.
    EXPECT_EQ(tk::call({"string", "length", unit.get_obj()}).to_int(), 4);
    EXPECT_EQ(label.cget("-text").to_latin1(), std::string("ab\0\xB5", 4));
    label.destroy();
}

// Stores the same four pixels in both layouts and expects identical pictures from Tk.
TEST(TkPhoto, PutBlockTakesBothPixelLayouts) {
    const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255};
    // Each pixel is one 32-bit number with alpha in the top byte, so 0xFF0A141E is the opaque 10,
    // 20, 30 that ends the rgba array. Its bytes lie in memory in the machine's own order.
    std::vector<std::uint32_t> argb = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0A141Eu};
    struct Row {
        const char* name;
        const std::uint8_t* data;
        tk::Photo::Pixels_e layout;
    } rows[] = {{"rgba", rgba, tk::Photo::Pixels_e::RGBA8888},
                {"argb32", reinterpret_cast<const std::uint8_t*>(argb.data()), tk::Photo::Pixels_e::ARGB32}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        tk::Photo p = tk::Photo::blank(1, 1);
        // A width and height of 2, with 8 bytes per row (2 pixels of 4 bytes). The 1 by 1 picture
        // must grow to hold the block.
        p.put(r.data, 2, 2, 8, r.layout);
        EXPECT_EQ(p.width(), 2);
        EXPECT_EQ(p.height(), 2);
        EXPECT_EQ(tk::call({p, "get", 0, 0}).str(), "255 0 0");
        EXPECT_EQ(tk::call({p, "get", 1, 0}).str(), "0 255 0");
        EXPECT_EQ(tk::call({p, "get", 0, 1}).str(), "0 0 255");
        EXPECT_EQ(tk::call({p, "get", 1, 1}).str(), "10 20 30");
    }
    std::string name;
    {
        tk::Photo gone = tk::Photo::blank(1, 1);
        name = gone.name();
    }
    // The name outlives the handle as plain text, which makes it possible to check that the Tk
    // image is gone.
    EXPECT_EQ(tk::call({"image", "names"}).str().find(name), std::string::npos);
    EXPECT_THROW(tk::Photo::from_file("imgs/no-such-picture.png"), tk::Error);
}

// Pictures built into the program reach Tk as bytes in memory: every byte,
// NUL and the high ones included, must arrive as it is.
TEST(TkPhoto, FromDataReadsTheBytesAsTheyAre) {
    const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                 0, 0, 0,   255, 255, 255, 255, 255, 255, 255, 0, 255};
    tk::Photo source = tk::Photo::blank(1, 1);
    source.put(rgba, 3, 2, 12, tk::Photo::Pixels_e::RGBA8888);
    // Lets Tk encode the picture to a file and reads the result back, so the test needs no stored
    // sample files. The file is removed before the bytes are used.
    auto file_bytes = [&](const char* format) {
        std::string path = (test_dir() / (std::string("fromdata.") + format)).string();
        source.write(path, format);
        std::ifstream f(path, std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        unlink(path.c_str());
        return bytes;
    };
    const std::vector<std::uint8_t> png = file_bytes("png"), gif = file_bytes("gif");
    // Starts like a GIF but is no picture, and is long enough to pass the size check below. Its
    // tail would be a command substitution if Tcl ever evaluated it as script.
    const std::vector<std::uint8_t> not_a_picture = {'G', 'I', 'F', '8', 0, 0xFF, '[', 'e', 'x', 'i', 't', ']'};
    struct Row {
        const char* name;
        // A reference, so the vectors named in the rows must outlive the table.
        const std::vector<std::uint8_t>& bytes;
        // An empty format lets Tk try its readers in turn. A named format uses that reader alone,
        // so a PNG read as "gif" fails.
        const char* format;
        bool reads;
    } rows[] = {
        {"png, format found by Tk", png, "", true},
        {"gif, format found by Tk", gif, "", true},
        {"png, format named", png, "png", true},
        {"png read as gif", png, "gif", false},
        {"no picture", not_a_picture, "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_GT(r.bytes.size(), 8u);
        if (!r.reads) {
            EXPECT_THROW(tk::Photo::from_data(r.bytes, r.format), tk::Error);
            continue;
        }
        tk::Photo p = tk::Photo::from_data(r.bytes, r.format);
        EXPECT_EQ(p.width(), 3);
        EXPECT_EQ(p.height(), 2);
        EXPECT_EQ(tk::call({p, "get", 0, 0}).str(), "255 0 0");
        EXPECT_EQ(tk::call({p, "get", 1, 0}).str(), "0 255 0");
        EXPECT_EQ(tk::call({p, "get", 0, 1}).str(), "0 0 0");
        EXPECT_EQ(tk::call({p, "get", 2, 1}).str(), "255 255 0");
    }
    EXPECT_THROW(tk::Photo::from_data({}), tk::Error);
}

// Depends on the machine's font setup: Carlito must be installed and stand in for Calibri.
TEST(TkFonts, CalibriResolvesToCarlito) {
    EXPECT_EQ(tk::font_actual(tk::Obj("Calibri 12"), "-family"), "Carlito");
    EXPECT_GT(tk::font_measure(tk::Obj("Calibri 12"), "0000"), 0);
    EXPECT_GT(tk::font_metric(tk::Obj("Calibri 12"), "-linespace"), 0);
}

TEST(TkModal, GrabAndWaitWindow) {
    auto top = tk::Widget::create(tk::Widget::root(), "toplevel");
    // Maps the window first, because Tk refuses a grab on one that is not viewable.
    tk::update();
    tk::grab_set(top);
    EXPECT_EQ(tk::grab_current(), top.path());
    tk::grab_release(top);
    EXPECT_EQ(tk::grab_current(), "");
    // Must be armed before the wait: wait_window runs the event loop until the window is gone, and
    // nothing else here closes it.
    tk::Timer close = tk::after(5, [top] { top.destroy(); });
    tk::wait_window(top);
    EXPECT_FALSE(top.exists());
    EXPECT_GT(tk::pixels_per_inch(), 0.0);
}

TEST(TkErrors, FailingCallsThrowWithTheMessage) {
    try {
        tk::call({"no_such_command_here", "x"});
        FAIL() << "no exception";
    } catch (const tk::Error& e) {
        EXPECT_NE(std::string(e.what()).find("no_such_command_here"), std::string::npos);
    }
    // Wrapping a path does not check that the widget exists. The error comes with the first call
    // that needs it.
    EXPECT_THROW(tk::Widget(".does.not.exist").configure({"-text", "x"}), tk::Error);
    tk::Widget(".does.not.exist").destroy();  // already gone: nothing to do
}

}  // namespace

namespace {

TEST(TkMenu, EntriesWithPicturesCallTheirCommands) {
    // Without a tear-off line, index 0 is the first real entry, which the calls below rely on.
    auto menu = tk::Widget::create(tk::Widget::root(), "menu", {"-tearoff", 0});
    // The menu refers to pictures and command by name only, so these handles must stay alive as
    // long as it uses them.
    tk::Photo off = tk::Photo::blank(30, 16), on = tk::Photo::blank(30, 16);
    int toggles = 0;
    tk::Command toggle([&] { ++toggles; });
    menu.call({"add", "command", "-label", "Autosave last report   ", "-image", off, "-compound", "right",
               "-command", toggle, "-font", "Calibri 10"});
    std::vector<tk::Obj> change{"entryconfigure", 0, "-image", on};  // built at run time
    menu.call(change);
    EXPECT_EQ(menu.call({"entrycget", 0, "-image"}).str(), on.name());
    menu.call({"invoke", 0});
    EXPECT_EQ(toggles, 1);
    std::vector<std::size_t> sizes{3, 4};
    // Sizes, a fraction and a negative integer in one list keep their own number formats when
    // turned into text.
    EXPECT_EQ(tk::Obj::list({sizes[0], sizes[1], 2.5, -1}).str(), "3 4 2.5 -1");
    menu.destroy();
}

}  // namespace
