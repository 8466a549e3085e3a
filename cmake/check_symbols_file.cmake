# SPDX-License-Identifier: MIT
# cmake -DSYMBOLS=debian/libvardlink1.symbols -DEXPECTED=exports.txt -P this
# Fails unless the symbols file names exactly the exports listed in EXPECTED.
file(STRINGS ${SYMBOLS} lines REGEX "^ [^ ]+@")
set(listed)
foreach(line ${lines})
  string(REGEX REPLACE "^ ([^ @]+)@.*" "\\1" name "${line}")
  list(APPEND listed ${name})
endforeach()
file(STRINGS ${EXPECTED} expected)
list(SORT listed)
list(SORT expected)
set(missing ${expected})
list(REMOVE_ITEM missing ${listed})
set(extra ${listed})
list(REMOVE_ITEM extra ${expected})
if(missing OR extra)
  message(FATAL_ERROR "${SYMBOLS} does not match ${EXPECTED}: missing [${missing}], not exported [${extra}]")
endif()
