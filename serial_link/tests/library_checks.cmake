# SPDX-License-Identifier: MIT
# Checks on the built shared library itself.
find_program(VARDLINK_NM nm)
if(VARDLINK_NM AND NOT WIN32)
  add_test(NAME vardlink_exports
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:vardlink>
            -DEXPECTED=${CMAKE_CURRENT_LIST_DIR}/exports.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/check_export_names.cmake)
  set_tests_properties(vardlink_exports PROPERTIES LABELS vardlink TIMEOUT 30)
endif()

# The sources' folders form layers without a cycle (tests/layers/).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME vardlink_source_layers
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/layers/check_layers.py
            ${PROJECT_SOURCE_DIR}/serial_link/src)
  set_tests_properties(vardlink_source_layers PROPERTIES LABELS vardlink TIMEOUT 30)
endif()
