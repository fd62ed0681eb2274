# The app's idle cost, measured as whole processes under an X server (no Google Benchmark): IdleRun runs a
# program for a while with its window shown or closed; BareQtWindow is the baseline beside the app. Kept
# out of the benchmark list (scripts/bench) in their own folder: they need a display and run for seconds.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
find_package(X11 REQUIRED)
add_executable(BareQtWindow ${CMAKE_CURRENT_SOURCE_DIR}/AppIdle/BareQtWindow.cpp)
target_link_libraries(BareQtWindow PRIVATE Qt6::Widgets)
add_executable(IdleRun ${CMAKE_CURRENT_SOURCE_DIR}/AppIdle/IdleRun.cpp)
target_link_libraries(IdleRun PRIVATE X11::X11)
set_target_properties(BareQtWindow IdleRun PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/Benchmarks/AppIdle)
