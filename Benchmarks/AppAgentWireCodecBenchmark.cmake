orvella_benchmark(AppAgentWireCodecBenchmark DEPENDS AppAgentIPC)
# The snapshot the benchmark codes is the one the record tests use.
target_include_directories(AppAgentWireCodecBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/Tests/DomainModelsTests)
