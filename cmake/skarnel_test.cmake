# SPDX-License-Identifier: MIT
# One GoogleTest program of a part's tests:
#   skarnel_test(NAME program LABEL part SOURCES file...
#                [LIBRARIES target...] [ENVIRONMENT VAR=value] [TEST_PREFIX prefix.])
# Every test in it carries the part's label (`ctest -L part`) and a time-out
# of 60 s.
find_package(GTest REQUIRED)
include(GoogleTest)

function(skarnel_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;LABEL;TEST_PREFIX" "SOURCES;LIBRARIES;ENVIRONMENT")
  if(NOT arg_NAME OR NOT arg_LABEL OR NOT arg_SOURCES OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "skarnel_test(NAME LABEL SOURCES [LIBRARIES] [ENVIRONMENT] [TEST_PREFIX]): "
                        "${ARGV}")
  endif()
  add_executable(${arg_NAME} ${arg_SOURCES})
  target_link_libraries(${arg_NAME} PRIVATE ${arg_LIBRARIES})
  set(properties TIMEOUT 60 LABELS ${arg_LABEL})
  if(arg_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT ${arg_ENVIRONMENT})
  endif()
  set(prefix)
  if(arg_TEST_PREFIX)
    set(prefix TEST_PREFIX ${arg_TEST_PREFIX})
  endif()
  gtest_discover_tests(${arg_NAME} ${prefix} DISCOVERY_TIMEOUT 30 PROPERTIES ${properties})
endfunction()
