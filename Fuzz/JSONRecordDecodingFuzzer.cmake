orvella_fuzzer(JSONRecordDecodingFuzzer DEPENDS PlatformCoding)
# scripts/fuzz runs the target from the top of its build folder.
set_target_properties(JSONRecordDecodingFuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
