marvane_add_bench(bench_plot SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_plot.cpp LIBS plot)
marvane_add_bench(bench_plot_screen SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_plot_screen.cpp LIBS plot tk)
