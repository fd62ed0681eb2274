# One function declares a module: its static library from the folder's sources, and its test program
# from Tests/<Module>Tests/ when that folder exists.
#
#   orvella_module(<Name>
#     [DEPENDS <modules or imported targets>...]          used by the library's public headers
#     [PRIVATE_DEPENDS <modules or imported targets>...]  used by its .cpp files only
#     [TEST_DEPENDS <modules or imported targets>...])    used by the tests only
#
# Every test program also links OrvellaTestSupport (Tests/Support: temporary folders, environment
# overrides, hand-moved clocks).
#
# Headers are included as <Folder/Header.hpp> relative to Sources/ (so <Platform/Text/Text.hpp>).
set(ORVELLA_SOURCES_DIR ${CMAKE_SOURCE_DIR}/Sources)
set(ORVELLA_TESTS_DIR ${CMAKE_SOURCE_DIR}/Tests)

function(orvella_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS;TEST_DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${ORVELLA_SOURCES_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  else()
    if(ARG_PRIVATE_DEPENDS)
      message(FATAL_ERROR "${name} has no sources, so nothing can use PRIVATE_DEPENDS")
    endif()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ORVELLA_SOURCES_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()

  set(test_dir ${ORVELLA_TESTS_DIR}/${name}Tests)
  if(ORVELLA_TESTS AND EXISTS ${test_dir})
    file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${test_dir}/*.cpp)
    add_executable(${name}Tests ${test_sources})
    target_include_directories(${name}Tests PRIVATE ${test_dir})
    target_link_libraries(${name}Tests PRIVATE ${name} ${ARG_TEST_DEPENDS} OrvellaTestSupport GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name}Tests PRIVATE
      ORVELLA_TEST_FIXTURES="${test_dir}/Fixtures"
      ORVELLA_BUILD_DIR="${CMAKE_BINARY_DIR}")
    add_test(NAME ${name} COMMAND ${name}Tests --gtest_brief=1)
  endif()
endfunction()

# A program: sources of the folder (without tests), linked against modules.
function(orvella_program name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${ORVELLA_SOURCES_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  # scripts/fuzz runs every fuzz target from the top of its build folder.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

# A Google Benchmark program from Benchmarks/<name>.cpp.
function(orvella_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/Benchmarks/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} OrvellaTestSupport benchmark::benchmark_main)
  # scripts/bench runs every benchmark from the top of its build folder.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

# A libFuzzer target from Fuzz/<name>.cpp; its seeds live in Fuzz/corpus/<name>/.
function(orvella_fuzzer name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  add_executable(${name} ${CMAKE_SOURCE_DIR}/Fuzz/${name}.cpp)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  # scripts/fuzz runs every fuzz target from the top of its build folder.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
