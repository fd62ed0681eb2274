# An install made from another folder than the build's leaves that folder as it was: what the install makes
# for its prefix (the units) is made in the build folder.
#
#   cmake -DBUILD_DIR=<build> -DWORK_DIR=<empty folder to call from> -P InstallKeepsCallersFolder.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/caller")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix" --component Helper
  WORKING_DIRECTORY "${WORK_DIR}/caller" RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "the install failed: ${failed}")
endif()
file(GLOB left RELATIVE "${WORK_DIR}/caller" "${WORK_DIR}/caller/*")
if(left)
  message(FATAL_ERROR "the install wrote into the folder it was called from: ${left}")
endif()
file(STRINGS "${WORK_DIR}/prefix/lib/systemd/system/tech.larkspan.orvella.helper.service" start REGEX "^ExecStart=")
if(NOT start STREQUAL "ExecStart=${WORK_DIR}/prefix/lib/orvella/Orvella/MacOS/Ostrel")
  message(FATAL_ERROR "the helper's unit starts '${start}'")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
