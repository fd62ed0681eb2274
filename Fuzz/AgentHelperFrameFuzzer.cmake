orvella_fuzzer(AgentHelperFrameFuzzer DEPENDS AgentHelperIPC)
# scripts/fuzz runs the target from the top of the build folder.
set_target_properties(AgentHelperFrameFuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
