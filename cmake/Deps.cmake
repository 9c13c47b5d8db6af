# Imported targets for the system libraries, so folders link by name only.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Tcl/Tk 8.6: pkg-config names differ between releases, so take the CMake module.
find_package(TCL REQUIRED)
add_library(marvane_tcltk INTERFACE)
target_include_directories(marvane_tcltk INTERFACE ${TCL_INCLUDE_PATH} ${TK_INCLUDE_PATH})
target_link_libraries(marvane_tcltk INTERFACE ${TK_LIBRARY} ${TCL_LIBRARY})
add_library(marvane::tcltk ALIAS marvane_tcltk)
# Its private headers (tk8.6-dev installs them beside the public ones), for
# the few files that must read the toolkit's own structures.
find_path(TK_PRIVATE_GENERIC tkInt.h PATHS ${TK_INCLUDE_PATH}/tk-private/generic NO_DEFAULT_PATH REQUIRED)
find_path(TK_PRIVATE_UNIX tkUnixPort.h PATHS ${TK_INCLUDE_PATH}/tk-private/unix NO_DEFAULT_PATH REQUIRED)
set(TK_PRIVATE_INCLUDE_DIRS ${TK_PRIVATE_GENERIC} ${TK_PRIVATE_UNIX})
# Xlib itself, for code that works on a Tk window's X side.
find_package(X11 REQUIRED)

# cairo-xlib: figures are drawn straight into their widget's X window.
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo cairo cairo-xlib)
add_library(marvane::cairo ALIAS PkgConfig::PANGOCAIRO)

pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
add_library(marvane::xlsxwriter ALIAS PkgConfig::XLSXWRITER)

# libxdo ships no .pc file.
find_path(XDO_INCLUDE_DIR xdo.h REQUIRED)
find_library(XDO_LIBRARY xdo REQUIRED)
add_library(marvane_xdo INTERFACE)
target_include_directories(marvane_xdo INTERFACE ${XDO_INCLUDE_DIR})
target_link_libraries(marvane_xdo INTERFACE ${XDO_LIBRARY})
add_library(marvane::xdo ALIAS marvane_xdo)

# Running the program needs none of the test tools: without GoogleTest (and
# its gmock) or XTEST (the tests' real pointer) the tests are left out for this
# configuration only, so that they come back on their own once
# scripts/install-deps.sh --test has installed them.
if(MARVANE_TESTS)
  find_package(GTest)
  if(GTest_FOUND AND TARGET GTest::gtest AND TARGET GTest::gmock AND TARGET X11::Xtst)
    include(GoogleTest)
  else()
    message(STATUS "GoogleTest with gmock, or libXtst, not found: the tests are not built "
                   "(scripts/install-deps.sh --test installs what they need)")
    set(MARVANE_TESTS OFF)
  endif()
endif()
if(MARVANE_BENCH)
  find_package(benchmark REQUIRED)
endif()
