marvane_add_bench(bench_csv SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_csv.cpp LIBS app files)
# The main window's handling of samples and the whole program fed by the fake
# unit as fast as it can send. Needs a display (xvfb-run).
if(TARGET marvane_fakeunit)
  marvane_add_bench(bench_acquisition SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_acquisition.cpp ${CMAKE_CURRENT_LIST_DIR}/TkBenchMain.cpp
                    LIBS app marvane_fakeunit)
endif()
