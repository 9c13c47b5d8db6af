# The live chart's pass as the main window's 10 ms loop runs it, and what the
# measure store costs per sample. Needs a display (xvfb-run).
marvane_add_bench(bench_chart SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_chart.cpp ${CMAKE_CURRENT_LIST_DIR}/TkBenchMain.cpp LIBS chart)
