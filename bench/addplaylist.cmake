# Adding and refreshing a 100k-channel playlist: parse, merge and store, download from loopback.
find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
find_library(HTTPLIB_LIBRARY cpp-httplib REQUIRED)
vexa_add_benchmark(bench_addplaylist ${CMAKE_CURRENT_LIST_DIR}/AddPlaylistBenchmark.cpp
  LIBS vexa_net vexa_data ${HTTPLIB_LIBRARY})
target_include_directories(bench_addplaylist PRIVATE ${HTTPLIB_INCLUDE_DIR})
