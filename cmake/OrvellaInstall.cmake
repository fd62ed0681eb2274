# The installation, as every install path makes it (cmake --install, and the scripts that call it):
#
#   <prefix>/lib/orvella/Orvella/MacOS/       Vaskel (root:<agent group>, 2755) and Ostrel
#   <prefix>/lib/orvella/Orvella/Resources/   the bundle's resources, with the services' units
#   <prefix>/lib/systemd/user/                the agent's units, where users' service managers read them
#   <prefix>/lib/systemd/system/              the helper's units
#   <prefix>/lib/sysusers.d/                  the entry that makes the agent's group
#
# Components: Resources, Agent and Helper. The units name the bundle under the prefix given when installing.
# Installing the agent makes its group when missing, as the sysusers.d entry makes it at boot, and makes the
# program set-group-ID to it; that needs root. A staged install (DESTDIR) leaves both to the package.

set(ORVELLA_INSTALL_BUNDLE_DESTINATION lib/orvella/Orvella)
# An unprivileged agent passes through the folders an install makes, whatever the installer's umask.
set(ORVELLA_INSTALL_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${ORVELLA_INSTALL_DIRECTORY_PERMISSIONS})
set(ORVELLA_INSTALL_STEP ${CMAKE_CURRENT_LIST_DIR}/OrvellaInstallStep.cmake)

# The build's mirror of the units names the bundle under the configured prefix.
set(ORVELLA_INSTALLED_BUNDLE_DIR ${CMAKE_INSTALL_PREFIX}/${ORVELLA_INSTALL_BUNDLE_DESTINATION})
file(MAKE_DIRECTORY ${ORVELLA_GENERATED_RESOURCES_DIR}/systemd)
foreach(unit tech.larkspan.orvella.agent.service tech.larkspan.orvella.helper.service)
  configure_file(${CMAKE_SOURCE_DIR}/Resources/systemd/${unit}.in
    ${ORVELLA_GENERATED_RESOURCES_DIR}/systemd/${unit} @ONLY)
endforeach()

# Declares the install rules; called once every program is declared.
function(orvella_install_bundle)
  set(bundle ${ORVELLA_INSTALL_BUNDLE_DESTINATION})
  set(units ${CMAKE_SOURCE_DIR}/Resources/systemd)

  # The units come with their programs' components, made for the prefix of the install.
  install(DIRECTORY ${ORVELLA_BUNDLE_DIR}/Resources/ DESTINATION ${bundle}/Resources COMPONENT Resources
    PATTERN systemd EXCLUDE)

  install(TARGETS Vaskel RUNTIME DESTINATION ${bundle}/MacOS COMPONENT Agent)
  install(CODE "
    set(ORVELLA_INSTALL_WORK_DIR \"${CMAKE_BINARY_DIR}/OrvellaInstalledUnits\")
    include(\"${ORVELLA_INSTALL_STEP}\")
    orvella_install_unit(\"${units}/tech.larkspan.orvella.agent.service.in\" lib/systemd/user)
    orvella_install_unit(\"${units}/tech.larkspan.orvella.agent.socket\" lib/systemd/user)
    orvella_install_agent_group(\"${ORVELLA_AGENT_GROUP}\"
      \"${ORVELLA_GENERATED_RESOURCES_DIR}/systemd/tech.larkspan.orvella.sysusers.conf\"
      \"${bundle}/MacOS/Vaskel\")
    " COMPONENT Agent)

  install(TARGETS Ostrel RUNTIME DESTINATION ${bundle}/MacOS COMPONENT Helper)
  install(CODE "
    set(ORVELLA_INSTALL_WORK_DIR \"${CMAKE_BINARY_DIR}/OrvellaInstalledUnits\")
    include(\"${ORVELLA_INSTALL_STEP}\")
    orvella_install_unit(\"${units}/tech.larkspan.orvella.helper.service.in\" lib/systemd/system)
    orvella_install_unit(\"${units}/tech.larkspan.orvella.helper.socket\" lib/systemd/system)
    orvella_install_unit(
      \"${ORVELLA_GENERATED_RESOURCES_DIR}/systemd/tech.larkspan.orvella.sysusers.conf\" lib/sysusers.d)
    " COMPONENT Helper)
endfunction()
