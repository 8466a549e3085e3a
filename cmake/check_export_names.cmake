# SPDX-License-Identifier: MIT
# Fails unless a list of names is exactly the export list EXPECTED (one name
# a line). The names are those that
#   -DLIBRARY=libvardlink.so                 defines in its dynamic symbol table
#   -DSYMBOLS=debian/libvardlink1.symbols    lists (lines " Name@Version ...")
#   cmake -DEXPECTED=exports.txt -DLIBRARY=... -P check_export_names.cmake
set(names)
if(DEFINED LIBRARY)
  set(source ${LIBRARY})
  execute_process(COMMAND nm -D --defined-only "${LIBRARY}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] +" "" name "${line}")
    list(APPEND names "${name}")
  endforeach()
elseif(DEFINED SYMBOLS)
  set(source ${SYMBOLS})
  file(STRINGS ${SYMBOLS} lines REGEX "^ [^ ]+@")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^ ([^ @]+)@.*" "\\1" name "${line}")
    list(APPEND names ${name})
  endforeach()
else()
  message(FATAL_ERROR "give LIBRARY or SYMBOLS")
endif()
file(STRINGS "${EXPECTED}" expected)

set(missing ${expected})
list(REMOVE_ITEM missing ${names})
set(unexpected ${names})
list(REMOVE_ITEM unexpected ${expected})
if(missing OR unexpected)
  message(FATAL_ERROR "${source} does not match ${EXPECTED}\n  missing: ${missing}\n"
                      "  unexpected: ${unexpected}")
endif()
list(LENGTH names count)
message(STATUS "${count} exported names, as listed")
