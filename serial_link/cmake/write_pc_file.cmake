# SPDX-License-Identifier: MIT
# Writes vardlink.pc for the prefix of this install (cmake --install --prefix
# included), with absolute paths, so that pkg-config leaves out the system's
# own directories (no -I/usr/include in a Debian install).
# Run at install time with TEMPLATE, OUTPUT, LIBDIR, INCLUDEDIR, VERSION.
set(VARDLINK_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${${kind}}")
    set(VARDLINK_PC_${kind} "${${kind}}")
  else()
    set(VARDLINK_PC_${kind} "${CMAKE_INSTALL_PREFIX}/${${kind}}")
  endif()
endforeach()
set(VARDLINK_VERSION "${VERSION}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
