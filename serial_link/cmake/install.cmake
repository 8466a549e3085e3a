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

# pkg-config: relocatable, the prefix found from where the .pc file lies.
set(VARDLINK_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${VARDLINK_PC_DIR}")
  set(VARDLINK_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up "/root/${VARDLINK_PC_DIR}" "/root")
  string(REGEX REPLACE "/$" "" up "${up}")
  set(VARDLINK_PC_PREFIX "\${pcfiledir}/${up}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(VARDLINK_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(VARDLINK_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vardlink.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vardlink.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vardlink.pc DESTINATION ${VARDLINK_PC_DIR})
