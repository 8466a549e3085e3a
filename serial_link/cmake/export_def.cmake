# SPDX-License-Identifier: MIT
# Turns the export list that the linker wrote (--output-def with
# --add-stdcall-alias) into vardlink.def: one line per export, with the
# argument size of a __stdcall export (Name@N). The 32-bit DLL exports both
# names, so dlltool with -k (the plain name) and without (Name@N) both give
# a working import library.
#   cmake -DLINKER_DEF=in.def -DDEF=out.def -P export_def.cmake
file(STRINGS ${LINKER_DEF} lines)
set(out "LIBRARY vardlink.dll\nEXPORTS\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]+[A-Za-z_][A-Za-z0-9_]* = ([A-Za-z_][A-Za-z0-9_]*@[0-9]+)")
    string(APPEND out "    ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*)( @[0-9]+)?$")
    string(APPEND out "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
file(WRITE ${DEF} "${out}")
