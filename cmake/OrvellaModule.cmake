# One function per kind of target: modules, their test-only support, programs, benchmarks, fuzz targets.
#
#   orvella_module(<Name>
#     [DEPENDS <modules or imported targets>...]          used by the library's public headers
#     [PRIVATE_DEPENDS <modules or imported targets>...]  used by its .cpp files only
#     [TEST_DEPENDS <modules or imported targets>...])    used by the tests only
#
# declares a static library from the folder's sources and its test program from Tests/<Name>Tests/ when
# that folder exists. A subfolder with a CMakeLists.txt of its own declares a target of its own (a module
# with another dependency, such as <Module>/Diagnostics, or the module's Testing/ support): its sources stay
# out of this library, and it is added right after this module. Every test program also links
# OrvellaTestSupport (Tests/Support: temporary folders, environment overrides, hand-moved clocks).
# scripts/check-dependencies compares these declarations with what the sources include.
#
# Every test has a time-out, so that a hang fails, names itself and leaves the rest of the run. This one is
# for a test program of a few seconds in a normal build (every module's, 5 s at most): a few times its length
# under the sanitizers (about 3 times slower) on 2 cores (twice slower again), and longer than a few of the
# tests' own 20-s guards against a hang, so that such a failure still reports itself. A test far longer
# sets its own.
set(ORVELLA_TEST_TIMEOUT 180)

# Headers are included as <Folder/Header.hpp> relative to Sources/ (so <Platform/Text/Text.hpp>).
set(ORVELLA_SOURCES_DIR ${CMAKE_SOURCE_DIR}/Sources)
set(ORVELLA_TESTS_DIR ${CMAKE_SOURCE_DIR}/Tests)
# The bundle the programs run from; Paths finds Resources/ beside the programs' folder.
set(ORVELLA_BUNDLE_DIR ${CMAKE_BINARY_DIR}/Orvella)

# The sources of the current folder, less those of subfolders that declare targets of their own.
# Sets <out_sources> and <out_subfolders> in the caller.
function(orvella_own_sources out_sources out_subfolders)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB_RECURSE nested_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT nested_lists)
  set(subfolders "")
  foreach(list_file IN LISTS nested_lists)
    get_filename_component(subfolder ${list_file} DIRECTORY)
    # A folder inside another target's folder belongs to that target.
    set(nested FALSE)
    foreach(outer IN LISTS subfolders)
      string(FIND "${subfolder}/" "${outer}/" at)
      if(at EQUAL 0)
        set(nested TRUE)
      endif()
    endforeach()
    if(NOT nested)
      list(APPEND subfolders ${subfolder})
    endif()
  endforeach()
  # Plain prefix tests: a folder's name may hold characters that mean something in a regular expression.
  set(own_sources "")
  foreach(source IN LISTS sources)
    set(own TRUE)
    foreach(subfolder IN LISTS subfolders)
      string(FIND "${source}" "${subfolder}/" at)
      if(at EQUAL 0)
        set(own FALSE)
      endif()
    endforeach()
    if(own)
      list(APPEND own_sources ${source})
    endif()
  endforeach()
  set(sources ${own_sources})
  set(${out_sources} ${sources} PARENT_SCOPE)
  set(${out_subfolders} ${subfolders} PARENT_SCOPE)
endfunction()

# A static library of <sources> (an interface library when there are none).
function(orvella_library name sources depends private_depends)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${ORVELLA_SOURCES_DIR})
    target_link_libraries(${name} PUBLIC ${depends} PRIVATE ${private_depends})
  else()
    if(private_depends)
      message(FATAL_ERROR "${name} has no sources, so nothing can use PRIVATE_DEPENDS")
    endif()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ORVELLA_SOURCES_DIR})
    target_link_libraries(${name} INTERFACE ${depends})
  endif()
endfunction()

function(orvella_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS;TEST_DEPENDS" ${ARGN})
  orvella_own_sources(sources subfolders)
  orvella_library(${name} "${sources}" "${ARG_DEPENDS}" "${ARG_PRIVATE_DEPENDS}")
  # A module that links Qt has its QObject classes (signals, slots) run through moc, and so do its tests.
  set(uses_qt FALSE)
  foreach(dependency IN LISTS ARG_DEPENDS ARG_PRIVATE_DEPENDS)
    if(dependency MATCHES "^Qt6::")
      set(uses_qt TRUE)
    endif()
  endforeach()
  # moc reads the headers without the compiler's predefined macros: with them it follows libstdc++ into
  # <concepts>, which it cannot parse.
  if(uses_qt AND sources)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOMOC_COMPILER_PREDEFINES OFF)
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
    if(uses_qt)
      set_target_properties(${name}Tests PROPERTIES AUTOMOC ON AUTOMOC_COMPILER_PREDEFINES OFF)
    endif()
    add_test(NAME ${name} COMMAND ${name}Tests --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ORVELLA_TEST_TIMEOUT})
  endif()

  foreach(subfolder IN LISTS subfolders)
    add_subdirectory(${subfolder})
  endforeach()
endfunction()

# Fakes and other support that only tests link, from a module's Testing/ folder (for example
# PlatformIPCTesting, included as <Platform/IPC/Testing/FakeIpcConnection.hpp>). Built only with the tests
# or the benchmarks; production libraries never contain it.
#
#   orvella_testing_module(<Name> [DEPENDS <modules or imported targets>...] [PRIVATE_DEPENDS <...>])
function(orvella_testing_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  if(NOT (ORVELLA_TESTS OR ORVELLA_BENCHMARKS))
    return()
  endif()
  orvella_own_sources(sources subfolders)
  if(subfolders)
    message(FATAL_ERROR "${name}: test support holds no targets of its own")
  endif()
  orvella_library(${name} "${sources}" "${ARG_DEPENDS}" "${ARG_PRIVATE_DEPENDS}")
endfunction()

# The bundle's Resources/ mirrors the source tree's Resources/ (when there is one), so a program run from
# the build finds what the installed bundle carries, and never the source tree itself. A template
# (<name>.in) is not copied: its configured file, made into ORVELLA_GENERATED_RESOURCES_DIR at configure
# time, takes its place.
set(ORVELLA_GENERATED_RESOURCES_DIR ${CMAKE_BINARY_DIR}/GeneratedResources)
file(MAKE_DIRECTORY ${ORVELLA_GENERATED_RESOURCES_DIR})

function(orvella_bundle_resources)
  if(TARGET OrvellaBundleResources)
    return()
  endif()
  set(resources_dir ${CMAKE_SOURCE_DIR}/Resources)
  set(stamp ${CMAKE_BINARY_DIR}/OrvellaBundleResources.stamp)
  if(EXISTS ${resources_dir})
    file(GLOB_RECURSE resources CONFIGURE_DEPENDS ${resources_dir}/*)
    file(GLOB_RECURSE generated CONFIGURE_DEPENDS ${ORVELLA_GENERATED_RESOURCES_DIR}/*)
    set(remove_templates)
    foreach(resource IN LISTS resources)
      if(resource MATCHES "\\.in$")
        file(RELATIVE_PATH relative ${resources_dir} ${resource})
        list(APPEND remove_templates COMMAND ${CMAKE_COMMAND} -E rm -f ${ORVELLA_BUNDLE_DIR}/Resources/${relative})
      endif()
    endforeach()
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${ORVELLA_BUNDLE_DIR}/Resources
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${resources_dir} ${ORVELLA_BUNDLE_DIR}/Resources
      ${remove_templates}
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${ORVELLA_GENERATED_RESOURCES_DIR} ${ORVELLA_BUNDLE_DIR}/Resources
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${resources} ${generated}
      COMMENT "Mirroring Resources/ into the bundle"
      VERBATIM)
    add_custom_target(OrvellaBundleResources ALL DEPENDS ${stamp})
  else()
    add_custom_target(OrvellaBundleResources)
  endif()
endfunction()

# A program of the bundle: sources of the folder, linked against modules, placed in
# <build>/Orvella/MacOS/ beside the mirrored Resources/. A TOOL (such as the virtual device) is no part of
# the bundle and goes to <build>/Tools/ instead.
#
#   orvella_program(<name> [TOOL] [DEPENDS <modules or imported targets>...])
function(orvella_program name)
  cmake_parse_arguments(ARG "TOOL" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${ORVELLA_SOURCES_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  if(ARG_TOOL)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/Tools)
  else()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVELLA_BUNDLE_DIR}/MacOS)
    orvella_bundle_resources()
    add_dependencies(${name} OrvellaBundleResources)
  endif()
endfunction()

# A Google Benchmark program from Benchmarks/<name>.cpp, placed in <build>/Benchmarks/ (outside the bundle,
# and not directly below a folder holding Resources/).
function(orvella_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/Benchmarks/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} OrvellaTestSupport benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/Benchmarks)
endfunction()

# A fuzz target from Fuzz/<name>.cpp; its seeds live in Fuzz/corpus/<name>/. With ORVELLA_FUZZ (clang) it
# is a libFuzzer program in <build>/Fuzz/; in the test builds a small driver replays every committed seed
# through it as one test.
function(orvella_fuzzer name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  if(ORVELLA_FUZZ)
    add_executable(${name} ${CMAKE_SOURCE_DIR}/Fuzz/${name}.cpp)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/Fuzz)
  elseif(ORVELLA_TESTS)
    # The driver is the same for every target: compiled once.
    if(NOT TARGET OrvellaSeedReplay)
      add_library(OrvellaSeedReplay OBJECT ${CMAKE_SOURCE_DIR}/Fuzz/SeedReplay.cpp)
    endif()
    add_executable(${name}Replay ${CMAKE_SOURCE_DIR}/Fuzz/${name}.cpp)
    target_link_libraries(${name}Replay PRIVATE OrvellaSeedReplay ${ARG_DEPENDS})
    set_target_properties(${name}Replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/Fuzz)
    add_test(NAME ${name}Seeds COMMAND ${name}Replay ${CMAKE_SOURCE_DIR}/Fuzz/corpus/${name})
    set_tests_properties(${name}Seeds PROPERTIES TIMEOUT ${ORVELLA_TEST_TIMEOUT})
  endif()
endfunction()
