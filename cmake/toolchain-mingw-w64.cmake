# SPDX-License-Identifier: MIT
# Cross-compiles for Windows with Debian's mingw-w64, 64-bit (x86_64, the
# default; g++-mingw-w64-x86-64) or 32-bit (i686; g++-mingw-w64-i686):
#   cmake -S . -B build/mingw64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake \
#         -DSKARNEL_LIBRARY_ONLY=ON [-DVARDLINK_MINGW_ARCH=i686]
# scripts/build-windows.sh builds both.
set(VARDLINK_MINGW_ARCH x86_64 CACHE STRING "Windows target: x86_64 or i686")
set_property(CACHE VARDLINK_MINGW_ARCH PROPERTY STRINGS x86_64 i686)
if(NOT VARDLINK_MINGW_ARCH MATCHES "^(x86_64|i686)$")
  message(FATAL_ERROR "VARDLINK_MINGW_ARCH is '${VARDLINK_MINGW_ARCH}': use x86_64 or i686")
endif()
# try_compile projects see the same target.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VARDLINK_MINGW_ARCH)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VARDLINK_MINGW_ARCH})
# The target's names elsewhere: the zip's and the installers' folder (x64,
# x86) and the Wine prefix it runs in (WINEARCH win64, win32).
if(VARDLINK_MINGW_ARCH STREQUAL i686)
  set(VARDLINK_WINDOWS_ARCH x86)
  set(VARDLINK_WINE_ARCH win32)
else()
  set(VARDLINK_WINDOWS_ARCH x64)
  set(VARDLINK_WINE_ARCH win64)
endif()

set(MINGW_TRIPLET ${VARDLINK_MINGW_ARCH}-w64-mingw32)
# The POSIX thread model: GoogleTest needs std::mutex, which GCC 12's win32
# model lacks. Everything is linked statically, so no thread DLL is needed;
# vardlink.dll links none of the thread runtime at all, which would stay
# behind at each unload (serial_link/src/win32/win32_runtime.cpp).
find_program(MINGW_CXX NAMES ${MINGW_TRIPLET}-g++-posix ${MINGW_TRIPLET}-g++ REQUIRED NO_CACHE)
find_program(MINGW_CC NAMES ${MINGW_TRIPLET}-gcc-posix ${MINGW_TRIPLET}-gcc REQUIRED NO_CACHE)
set(CMAKE_C_COMPILER ${MINGW_CC})
set(CMAKE_CXX_COMPILER ${MINGW_CXX})
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
set(CMAKE_DLLTOOL ${MINGW_TRIPLET}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
