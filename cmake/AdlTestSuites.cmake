# CTest runs each GoogleTest suite of a test program as one process
# ("<label>:<Suite>", --gtest_filter=<Suite>.*): under the sanitizers a
# process takes a good part of a second to start, more than most tests take
# to run. With ADL_CTEST_PER_TEST=1 in the environment of ctest, every test
# is a CTest test of its own again ("<Suite>.<Test>"), to pick out one:
#   ADL_CTEST_PER_TEST=1 ctest --test-dir build/sanitize -R 'Suite\.Test$'
# The suites are listed when ctest starts, from the program's
# --gtest_list_tests, again only after the program was rebuilt.

set(ADL_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/adl_add_test_suites.cmake")

# adl_add_test_suites(<target> LABEL <label> [ENVIRONMENT <var=value>...])
function(adl_add_test_suites target)
  cmake_parse_arguments(ARG "" "LABEL" "ENVIRONMENT" ${ARGN})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  # The include file is read by ctest; a list goes in as one bracket
  # argument, split again there.
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"set(ADL_SUITES_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(ADL_SUITES_LABEL [==[${ARG_LABEL}]==])
set(ADL_SUITES_ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])
set(ADL_SUITES_WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(ADL_SUITES_LIST_FILE [==[${base}_list.txt]==])
include([==[${ADL_TEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
