orvella_benchmark(DashboardSnapshotCodingBenchmark DEPENDS DomainModels PlatformCoding)
# The snapshot the benchmark codes is the one the record tests use.
target_include_directories(DashboardSnapshotCodingBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/Tests/DomainModelsTests)
