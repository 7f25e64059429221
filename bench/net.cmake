# Parsers and unpacking of the data core: 22 MB playlists, 67 MB guides.
vexa_add_benchmark(vexa_bench_m3u M3UParseBenchmark.cpp LIBS vexa_net)
vexa_add_benchmark(vexa_bench_xmltv XMLTVParseBenchmark.cpp LIBS vexa_net)
