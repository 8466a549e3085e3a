# SPDX-License-Identifier: MIT
# cmake -DPARSECHANGELOG=... -DCHANGELOG=debian/changelog -DEXPECTED=x.y.z -P this
# Fails unless the changelog's upstream version (no epoch, no Debian
# revision) is EXPECTED.
execute_process(COMMAND ${PARSECHANGELOG} -l ${CHANGELOG} -S Version
  OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-parsechangelog failed on ${CHANGELOG}")
endif()
string(REGEX REPLACE "^[0-9]+:" "" upstream "${version}")
string(REGEX REPLACE "-[^-]*$" "" upstream "${upstream}")
if(NOT upstream STREQUAL EXPECTED)
  message(FATAL_ERROR "${CHANGELOG} is at version ${version} (upstream ${upstream}), "
                      "the top CMakeLists.txt at ${EXPECTED}: add a changelog entry "
                      "(dch -v ${EXPECTED}) or correct project(VERSION)")
endif()
message(STATUS "changelog ${version} matches ${EXPECTED}")
