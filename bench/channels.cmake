# The channels tab over 100,000 stored channels: search, tags, order, favourites, load, memory.
vexa_add_benchmark(vexa_bench_channels ${CMAKE_CURRENT_LIST_DIR}/ChannelListBenchmark.cpp LIBS vexa_app)
