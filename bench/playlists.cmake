# The playlists tab's view model adding and refreshing 100k-channel playlists from loopback, with
# the longest main-thread stall.
find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
find_library(HTTPLIB_LIBRARY cpp-httplib REQUIRED)
vexa_add_benchmark(bench_playlists ${CMAKE_CURRENT_LIST_DIR}/PlaylistViewModelBenchmark.cpp
  LIBS vexa_app ${HTTPLIB_LIBRARY})
target_include_directories(bench_playlists PRIVATE ${HTTPLIB_INCLUDE_DIR})
