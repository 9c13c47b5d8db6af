// main() of the test executables without Tk: gtest_main's, inside a temporary
// folder of the process's own.
#include <gtest/gtest.h>

#include "tests/support/tmp/TestDir.h"

int main(int argc, char** argv) {
    if (!make_test_dir(argv[0])) return 1;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
