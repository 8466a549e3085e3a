# SPDX-License-Identifier: MIT
# Checks that the packaging agrees with the build: quick, no build needed.
if(NOT SKARNEL_TESTS)
  return()
endif()

# Every source file and script carries its licence line.
add_test(NAME spdx_lines COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-spdx.sh)
set_tests_properties(spdx_lines PROPERTIES LABELS packaging TIMEOUT 60)

# Every test, fuzz target and benchmark source is built (or run by a script).
add_test(NAME test_sources_built COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-test-sources.sh)
set_tests_properties(test_sources_built PROPERTIES LABELS packaging TIMEOUT 60)

# debian/changelog carries the version of the top CMakeLists.txt.
find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog)
if(DPKG_PARSECHANGELOG)
  add_test(NAME changelog_version
    COMMAND ${CMAKE_COMMAND} -DPARSECHANGELOG=${DPKG_PARSECHANGELOG}
            -DCHANGELOG=${PROJECT_SOURCE_DIR}/debian/changelog -DEXPECTED=${PROJECT_VERSION}
            -P ${CMAKE_CURRENT_LIST_DIR}/check_changelog_version.cmake)
  set_tests_properties(changelog_version PROPERTIES LABELS packaging TIMEOUT 30)
endif()

# The package's symbols file lists exactly the library's exports.
add_test(NAME symbols_file_exports
  COMMAND ${CMAKE_COMMAND} -DSYMBOLS=${PROJECT_SOURCE_DIR}/debian/libvardlink1.symbols
          -DEXPECTED=${PROJECT_SOURCE_DIR}/serial_link/tests/exports.txt
          -P ${CMAKE_CURRENT_LIST_DIR}/check_export_names.cmake)
set_tests_properties(symbols_file_exports PROPERTIES LABELS packaging TIMEOUT 30)
