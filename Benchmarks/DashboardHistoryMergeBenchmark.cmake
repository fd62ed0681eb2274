orvella_benchmark(DashboardHistoryMergeBenchmark DEPENDS AppFeatures)
# The samples are those the record tests build: 33 temperatures and 2 fans per host sample.
target_include_directories(DashboardHistoryMergeBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/Tests/DomainModelsTests)
