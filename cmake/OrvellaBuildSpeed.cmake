# What keeps a clean build short on a small machine. Applied to every target once all folders are read, so
# a new module, test program, benchmark or fuzz target needs nothing of its own:
#
#   - test code (the test programs and the Testing/ fakes) carries line tables only: enough for every
#     failure's backtrace and every sanitizer report, at about two thirds of the compile time of full debug
#     information. ORVELLA_TEST_DEBUG_INFO=-g gives it full debug information again;
#   - lld links, when it is installed: several times faster than the default linker on these programs;
#   - ccache compiles, when it is on the PATH and no other launcher is set;
#   - each library and program compiles its sources in batches (unity build): every batch parses the
#     heavy shared headers (Asio, Qt, GoogleTest) once for several sources. A file-local name must then be
#     unique within its target, since the sources of a batch share one translation unit.
#     ORVELLA_UNITY_BUILD=OFF compiles every source alone again (quicker to rebuild after a small edit).
#     A target that cannot be built in batches sets UNITY_BUILD OFF itself, or is named in
#     ORVELLA_UNITY_EXCLUDED below when its folder's CMakeLists.txt is not to be touched; a single source
#     that cannot share a batch sets SKIP_UNITY_BUILD_INCLUSION in its folder. Each says why beside it.

set(ORVELLA_TEST_DEBUG_INFO "-g1" CACHE STRING
  "Debug information of test code in the Debug and RelWithDebInfo builds (-g for full)")

if(NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT CMAKE_C_COMPILER_LAUNCHER)
  find_program(ORVELLA_CCACHE ccache)
  if(ORVELLA_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${ORVELLA_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${ORVELLA_CCACHE})
  endif()
endif()

option(ORVELLA_UNITY_BUILD "Compile the sources of each target in batches (unity build)" ON)
set(ORVELLA_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build")
# Targets compiled source by source, each with the reason on its line. None today: every library, program,
# test program, benchmark and fuzz target builds in batches, with and without the sanitizers.
set(ORVELLA_UNITY_EXCLUDED)

find_program(ORVELLA_LLD ld.lld)
if(ORVELLA_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  add_link_options(-fuse-ld=lld)
endif()

# Every target declared in <dir> and below. Sets <out> in the caller.
function(orvella_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    orvella_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether <target> links GoogleTest, directly or through what it links. Sets <out> in the caller.
function(orvella_links_gtest target out)
  set(seen "")
  get_target_property(pending ${target} LINK_LIBRARIES)
  if(NOT pending)
    set(pending "")
  endif()
  while(pending)
    list(POP_FRONT pending item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(NOT TARGET "${item}" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^GTest::")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(passed ${item} INTERFACE_LINK_LIBRARIES)
    if(passed)
      list(APPEND pending ${passed})
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

function(orvella_speed_up_targets)
  orvella_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    orvella_links_gtest(${target} is_test)
    if(is_test OR source_dir MATCHES "/Testing$")
      target_compile_options(${target} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:${ORVELLA_TEST_DEBUG_INFO}>)
    endif()
    # A target's own UNITY_BUILD setting stands.
    get_target_property(unity ${target} UNITY_BUILD)
    if(ORVELLA_UNITY_BUILD AND unity STREQUAL "unity-NOTFOUND" AND NOT target IN_LIST ORVELLA_UNITY_EXCLUDED)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ORVELLA_UNITY_BATCH_SIZE})
      # g++ warns when a class with linkage holds a member of a type local to a file, unless the class is
      # written in the main source: a guard against a header's class differing between translation units.
      # In a batch no source is the main one, so every coroutine frame holding a lambda and every private
      # implementation class holding a file-local type would warn, although each is still defined once.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
      endif()
    endif()
  endforeach()
endfunction()
