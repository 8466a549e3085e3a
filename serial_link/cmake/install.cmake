# SPDX-License-Identifier: MIT
# Install rules, pkg-config file and CMake package config for integrators.
include(CMakePackageConfigHelpers)

get_target_property(VARDLINK_VERSION vardlink VERSION)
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
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vardlinkConfigVersion.cmake
  VERSION ${VARDLINK_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vardlinkConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/vardlinkConfigVersion.cmake
        DESTINATION ${VARDLINK_CMAKE_DIR})

# pkg-config: absolute paths, so that pkg-config leaves out the system's
# own directories (no -I/usr/include in a Debian install).
set(VARDLINK_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
configure_file(${CMAKE_CURRENT_LIST_DIR}/vardlink.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vardlink.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vardlink.pc DESTINATION ${VARDLINK_PC_DIR})
