# SPDX-License-Identifier: MIT
# Compares the dynamic symbols that LIBRARY defines with the names in
# EXPECTED (one a line). Run with cmake -P.
execute_process(COMMAND nm -D --defined-only "${LIBRARY}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(actual)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] +" "" name "${line}")
  list(APPEND actual "${name}")
endforeach()
file(STRINGS "${EXPECTED}" expected)

set(missing ${expected})
list(REMOVE_ITEM missing ${actual})
set(unexpected ${actual})
list(REMOVE_ITEM unexpected ${expected})
if(missing OR unexpected)
  message(FATAL_ERROR "exported names differ\n  missing: ${missing}\n  unexpected: ${unexpected}")
endif()
list(LENGTH actual count)
message(STATUS "${count} exported names, as listed")
