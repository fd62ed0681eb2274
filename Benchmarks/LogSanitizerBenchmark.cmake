orvella_benchmark(LogSanitizerBenchmark DEPENDS ThermalLogging)
# scripts/bench runs benchmarks from the top of the build folder.
set_target_properties(LogSanitizerBenchmark PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
