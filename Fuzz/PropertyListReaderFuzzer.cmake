orvella_fuzzer(PropertyListReaderFuzzer DEPENDS PlatformPropertyList)
# scripts/fuzz runs the target from the top of its build folder.
set_target_properties(PropertyListReaderFuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
