# Samples through the protocol client and the worker, fed by the fake unit on
# loopback; and the worker's CPU time while connected and idle.
if(TARGET marvane_fakeunit)
  set(_bench_link_unit marvane_fakeunit)
else()
  file(GLOB _bench_link_unit_src CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/unit/*.cpp)
  add_library(marvane_fakeunit_bench STATIC ${_bench_link_unit_src})
  target_include_directories(marvane_fakeunit_bench PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(marvane_fakeunit_bench PUBLIC Threads::Threads)
  set(_bench_link_unit marvane_fakeunit_bench)
endif()
marvane_add_bench(bench_link
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_link.cpp
  LIBS link ${_bench_link_unit})
