vexa_add_benchmark(storage_bench ${CMAKE_CURRENT_SOURCE_DIR}/StorageBench.cpp LIBS vexa_data)
