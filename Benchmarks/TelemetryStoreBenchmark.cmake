orvella_benchmark(TelemetryStoreBenchmark DEPENDS TelemetryStore Orvella::SQLite)
# A day of the snapshots the record and store tests build.
target_include_directories(TelemetryStoreBenchmark PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/DomainModelsTests ${CMAKE_SOURCE_DIR}/Tests/TelemetryStoreTests)
