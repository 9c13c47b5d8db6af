# Saving a report of 1,000 results as an Excel workbook.
marvane_add_bench(bench_excel SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_excel.cpp LIBS table)
