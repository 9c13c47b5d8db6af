# Saves killed with SIGKILL at random moments: how often a hidden file is left.
marvane_add_bench(bench_replace_kill SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_replace_kill.cpp LIBS files)
