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
