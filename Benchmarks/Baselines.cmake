# Whole programs beside which the three programs are measured from outside (their CPU time and memory),
# and the tool that fills a store for those runs; plain programs, not Google Benchmark ones, in
# <build>/Benchmarks/Baselines/.
set(baselines_dir ${CMAKE_SOURCE_DIR}/Benchmarks/Baselines)
add_executable(ProcScanBaseline ${baselines_dir}/ProcScanBaseline.cpp)
add_executable(ListenerBaseline ${baselines_dir}/ListenerBaseline.cpp)
add_executable(FillTelemetryStore ${baselines_dir}/FillTelemetryStore.cpp)
target_link_libraries(FillTelemetryStore PRIVATE TelemetryStore OrvellaTestSupport)
target_include_directories(FillTelemetryStore PRIVATE
  ${CMAKE_SOURCE_DIR}/Tests/DomainModelsTests ${CMAKE_SOURCE_DIR}/Tests/TelemetryStoreTests)
set(baseline_targets ProcScanBaseline ListenerBaseline FillTelemetryStore)
# The agent's program, linked whole, around a bare database open.
add_executable(StoreOpenBaseline ${baselines_dir}/StoreOpenBaseline.cpp)
target_link_libraries(StoreOpenBaseline PRIVATE AgentRuntime Orvella::SQLite)
list(APPEND baseline_targets StoreOpenBaseline)
set_target_properties(${baseline_targets} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/Benchmarks/Baselines)
