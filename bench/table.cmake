# Showing a report of many rows in the results table (needs a display:
# run under xvfb-run).
marvane_add_bench(bench_table SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_table.cpp ${CMAKE_CURRENT_LIST_DIR}/TkBenchMain.cpp LIBS table)
