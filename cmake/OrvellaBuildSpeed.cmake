# What keeps a clean build short on a small machine. Applied to every target once all folders are read, so
# a new module, test program, benchmark or fuzz target needs nothing of its own:
#
#   - test code (the test programs and the Testing/ fakes) carries line tables only: enough for every
#     failure's backtrace and every sanitizer report, at about two thirds of the compile time of full debug
#     information. ORVELLA_TEST_DEBUG_INFO=-g gives it full debug information again;
#   - lld links, when it is installed: several times faster than the default linker on these programs;
#   - ccache compiles, when it is on the PATH and no other launcher is set.

set(ORVELLA_TEST_DEBUG_INFO "-g1" CACHE STRING
  "Debug information of test code in the Debug and RelWithDebInfo builds (-g for full)")

if(NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT CMAKE_C_COMPILER_LAUNCHER)
  find_program(ORVELLA_CCACHE ccache)
  if(ORVELLA_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${ORVELLA_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${ORVELLA_CCACHE})
  endif()
endif()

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
  endforeach()
endfunction()
