// The pictures built into the program: the very files of imgs/, readable from
// any working folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/support/tmp/TestDir.h"
#include "tests/widgets/WidgetsTestUtil.h"
#include "tk/Error.h"
#include "widgets/Pictures.h"

namespace {

// Binary mode and stream buffer iterators keep each byte as it is, blanks and line ends included.
// A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> read_file(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(PicturesTest, BuiltInPicturesAreTheFilesOfImgs) {
    // Comparing two sets of names catches both a file on disk that was not built in and a built-in
    // picture whose file has gone.
    std::set<std::string> on_disk, built_in;
    for (const auto& e : std::filesystem::directory_iterator(MARVANE_IMGS_DIR))
        on_disk.insert(e.path().filename().string());
    for (const EmbeddedFile& f : embedded_pictures()) {
        SCOPED_TRACE(std::string(f.name));
        // The set alone would hide a name listed twice, so the result of each insert is checked.
        EXPECT_TRUE(built_in.insert(std::string(f.name)).second) << "built in twice";
        const std::vector<std::uint8_t> file = read_file(std::filesystem::path(MARVANE_IMGS_DIR) / f.name);
        EXPECT_EQ(std::vector<std::uint8_t>(f.bytes.begin(), f.bytes.end()), file);
        // Equal addresses, not just equal contents: the lookup hands out the embedded bytes
        // themselves.
        EXPECT_EQ(picture_bytes(f.name).data(), f.bytes.data());
    }
    EXPECT_EQ(built_in, on_disk);
}

TEST(PicturesTest, EveryPictureLoadsFromAFolderWithoutImgs) {
    auto empty = test_dir() / "nopictures";
    std::filesystem::create_directories(empty);
    wtest::InDir in(empty);
    for (const EmbeddedFile& f : embedded_pictures()) {
        SCOPED_TRACE(std::string(f.name));
        if (f.name.ends_with(".ico")) continue;  // an icon, read by the Img package (the popups' tests)
        tk::Photo p = load_picture(f.name);
        EXPECT_GE(p.width(), 16);
        EXPECT_GE(p.height(), 16);
    }
    // Names must match exactly: a missing extension, a folder in front or another letter case
    // finds nothing.
    for (const char* unknown : {"", "favicon", "imgs/OkIcon.png", "okicon.png"}) {
        SCOPED_TRACE(unknown);
        EXPECT_THROW(picture_bytes(unknown), tk::Error);
        EXPECT_THROW(load_picture(unknown), tk::Error);
    }
}

}  // namespace
