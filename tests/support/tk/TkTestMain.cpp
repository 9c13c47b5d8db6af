#include <gtest/gtest.h>

#include <exception>
#include <iostream>

#include "PrivateXServer.h"
#include "tests/support/tmp/TestDir.h"
#include "tk/Interp.h"

// Tk and X11 keep caches for the life of the process that LeakSanitizer
// would report at exit; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11\nleak:libfontconfig\nleak:libXft\nleak:libtk8.6\nleak:libtcl8.6\nleak:libxcb\n";
}

int main(int argc, char** argv) {
    if (!make_test_dir(argv[0])) return 1;
    testing::InitGoogleTest(&argc, argv);
#ifdef GTEST_FLAG_GET
    const bool listing = GTEST_FLAG_GET(list_tests);
#else
    const bool listing = testing::GTEST_FLAG(list_tests);
#endif
    if (listing) return RUN_ALL_TESTS();  // ctest discovery: no display needed
    PrivateXServer x_server;
    try {
        tk::Interp::create(argv[0]);
    } catch (const std::exception& e) {
        std::cerr << "cannot start Tk (is Xvfb installed?): " << e.what() << std::endl;
        return 1;
    }
    int rc = RUN_ALL_TESTS();
    tk::Interp::destroy();
    return rc;
}
