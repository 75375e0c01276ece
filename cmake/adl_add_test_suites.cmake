# Read by ctest through a test program's include file (AdlTestSuites.cmake),
# with ADL_SUITES_PROGRAM, _LABEL, _ENVIRONMENT, _WORKING_DIRECTORY and
# _LIST_FILE set: adds the program's suites, or its tests, as CTest tests.

if(NOT EXISTS "${ADL_SUITES_PROGRAM}")
  # Not built: one test that fails saying so.
  add_test("${ADL_SUITES_LABEL}:NOT_BUILT" "${ADL_SUITES_PROGRAM}")
  return()
endif()

if(NOT EXISTS "${ADL_SUITES_LIST_FILE}" OR "${ADL_SUITES_PROGRAM}" IS_NEWER_THAN "${ADL_SUITES_LIST_FILE}")
  execute_process(COMMAND "${ADL_SUITES_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${ADL_SUITES_WORKING_DIRECTORY}"
                  OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${ADL_SUITES_PROGRAM} failed (${result}):\n${listed}${errors}")
  endif()
  file(WRITE "${ADL_SUITES_LIST_FILE}" "${listed}")
endif()
file(READ "${ADL_SUITES_LIST_FILE}" listed)

# The values of parameterised tests follow their names as comments; CMake's
# list separator cannot be part of a name.
string(REGEX REPLACE "[ \t]+#[^\n]*" "" listed "${listed}")
string(REPLACE ";" "" listed "${listed}")
string(REPLACE "\n" ";" lines "${listed}")

set(perTest "$ENV{ADL_CTEST_PER_TEST}")
set(names "")
set(filters "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT perTest AND NOT suite MATCHES "^DISABLED_")
      list(APPEND names "${ADL_SUITES_LABEL}:${suite}")
      list(APPEND filters "${suite}.*")
    endif()
  elseif(perTest AND suite AND line MATCHES "^  ([^ ].*)$")
    set(test "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "^DISABLED_" AND NOT test MATCHES "^DISABLED_")
      list(APPEND names "${suite}.${test}")
      list(APPEND filters "${suite}.${test}")
    endif()
  endif()
endforeach()

foreach(name filter IN ZIP_LISTS names filters)
  add_test("${name}" "${ADL_SUITES_PROGRAM}" "--gtest_filter=${filter}")
  set_tests_properties("${name}" PROPERTIES LABELS "${ADL_SUITES_LABEL}"
                       WORKING_DIRECTORY "${ADL_SUITES_WORKING_DIRECTORY}")
  if(ADL_SUITES_ENVIRONMENT)
    set_tests_properties("${name}" PROPERTIES ENVIRONMENT "${ADL_SUITES_ENVIRONMENT}")
  endif()
endforeach()
