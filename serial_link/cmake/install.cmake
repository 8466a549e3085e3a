# SPDX-License-Identifier: MIT
# Install rules, pkg-config file and CMake package config for integrators.
include(CMakePackageConfigHelpers)

get_target_property(VARDLINK_VERSION vardlink VERSION)
get_target_property(VARDLINK_ABI_VERSION vardlink SOVERSION)
set(VARDLINK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vardlink)

install(TARGETS vardlink EXPORT vardlinkTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT vardlinkTargets NAMESPACE vardlink:: DESTINATION ${VARDLINK_CMAKE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vardlinkConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/vardlinkConfig.cmake
  INSTALL_DESTINATION ${VARDLINK_CMAKE_DIR})
string(REGEX MATCH "^[0-9]+" VARDLINK_VERSION_MAJOR "${VARDLINK_VERSION}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/vardlinkConfigVersion.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/vardlinkConfigVersion.cmake @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vardlinkConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/vardlinkConfigVersion.cmake
        DESTINATION ${VARDLINK_CMAKE_DIR})

# pkg-config: written at install time for the prefix installed to.
set(VARDLINK_PC_FILE ${CMAKE_CURRENT_BINARY_DIR}/vardlink.pc)
install(CODE "
  set(TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/vardlink.pc.in\")
  set(OUTPUT \"${VARDLINK_PC_FILE}\")
  set(LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(VERSION \"${VARDLINK_VERSION}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/write_pc_file.cmake\")")
install(FILES ${VARDLINK_PC_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
