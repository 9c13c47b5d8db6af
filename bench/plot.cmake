marvane_add_bench(bench_plot SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_plot.cpp LIBS plot)
