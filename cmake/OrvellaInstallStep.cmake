# Run by the install rules of OrvellaInstall.cmake at install time, where CMAKE_INSTALL_PREFIX is the prefix
# being installed to and ORVELLA_INSTALL_WORK_DIR a folder of the build where the units for it are made (the
# current folder of an install is wherever it was called from, the source folder as often as not).

if(NOT ORVELLA_INSTALL_WORK_DIR)
  message(FATAL_ERROR "ORVELLA_INSTALL_WORK_DIR is not set: the install rules set it to a folder of the build")
endif()
set(ORVELLA_INSTALLED_BUNDLE_DIR "${CMAKE_INSTALL_PREFIX}/lib/orvella/Orvella")
# The folders file(INSTALL) makes, whatever the installer's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Installs a unit (or a template <name>.in, made for this prefix) into <prefix>/<folder> and into the
# bundle's Resources/systemd.
function(orvella_install_unit source folder)
  get_filename_component(name "${source}" NAME)
  string(REGEX REPLACE "\\.in$" "" name "${name}")
  set(made "${ORVELLA_INSTALL_WORK_DIR}/${name}")
  configure_file("${source}" "${made}" @ONLY)
  foreach(destination "${CMAKE_INSTALL_PREFIX}/${folder}" "${ORVELLA_INSTALLED_BUNDLE_DIR}/Resources/systemd")
    file(INSTALL "${made}" DESTINATION "$ENV{DESTDIR}${destination}"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
endfunction()

# Makes the installed agent (<program>, relative to the prefix) root-owned, of the agent's group and
# set-group-ID to it, making the group first when it is missing: with systemd-sysusers and the entry
# (<sysusers>), as at boot, else with groupadd.
function(orvella_install_agent_group group sysusers program)
  set(path "${CMAKE_INSTALL_PREFIX}/${program}")
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    message(STATUS "Staged install: the package makes the group ${group} (${sysusers}) "
                   "and installs ${path} as root:${group}, mode 2755")
    return()
  endif()
  execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT user STREQUAL "0")
    message(FATAL_ERROR "Installing the agent needs root: ${path} is installed set-group-ID "
                        "root:${group}, and the group is made when missing")
  endif()
  execute_process(COMMAND getent group "${group}" RESULT_VARIABLE missing OUTPUT_QUIET)
  if(missing)
    find_program(ORVELLA_SYSUSERS systemd-sysusers)
    find_program(ORVELLA_GROUPADD groupadd PATHS /usr/sbin /sbin)
    if(ORVELLA_SYSUSERS)
      execute_process(COMMAND "${ORVELLA_SYSUSERS}" "${sysusers}")
    elseif(ORVELLA_GROUPADD)
      execute_process(COMMAND "${ORVELLA_GROUPADD}" --system "${group}")
    endif()
    # Another installer may have made it meanwhile: only its absence counts.
    execute_process(COMMAND getent group "${group}" RESULT_VARIABLE missing OUTPUT_QUIET)
    if(missing)
      message(FATAL_ERROR "Cannot make the agent's group ${group} (neither systemd-sysusers nor groupadd did)")
    endif()
    message(STATUS "Made the group ${group}")
  endif()
  # chown clears the set-group-ID bit: the mode comes after.
  foreach(step "chown;root:${group}" "chmod;2755")
    execute_process(COMMAND ${step} "${path}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Cannot set ${step} on ${path}")
    endif()
  endforeach()
  message(STATUS "Set ${path} to root:${group}, mode 2755")
endfunction()
