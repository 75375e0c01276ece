# The layer folders, lowest first. A layer's sources are every .cpp below its
# folder except those of another layer nested inside it (rtl/db inside rtl), so
# a layer can group its files in sub-folders by concept.
set(ADL_LAYER_FOLDERS
  rtl rtl/db engine/core engine/crypto engine/expr engine/table engine/storage
  engine/dataset engine/sql ui app/support app)

# The .cpp files below <base>/<folder>, without those of nested layers.
function(adl_collect_sources out base folder)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${base}/${folder}/*.cpp")
  foreach(other IN LISTS ADL_LAYER_FOLDERS)
    string(FIND "${other}" "${folder}/" at)
    if(at EQUAL 0)
      list(FILTER found EXCLUDE REGEX "^${base}/${other}/")
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/AdlTestSuites.cmake")

# One library target per layer folder; a folder that has no sources yet is an
# interface library, so the layer order already holds before its code arrives.
function(adl_add_layer target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  adl_collect_sources(sources "${PROJECT_SOURCE_DIR}" "${folder}")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# What every test program's own sources get: in the Debug build (the
# sanitizer build), no optimisation. Most of a test source's compile time is
# code generation for its assertions, while most of its run time is spent in
# the layers, which keep the build's level.
function(adl_test_program_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
endfunction()

# One GoogleTest executable per tested layer: tests/<folder>/ and its concept
# sub-folders, linked against that layer and labelled with the folder name
# ("engine/core" becomes the label "engine-core"), each of its suites a
# CTest test (AdlTestSuites.cmake). LINK adds libraries,
# DEFINES compile definitions and ENVIRONMENT variables every test runs with.
function(adl_add_tests folder layer)
  cmake_parse_arguments(ARG "" "" "LINK;DEFINES;ENVIRONMENT" ${ARGN})
  adl_collect_sources(sources "${CMAKE_CURRENT_SOURCE_DIR}" "${folder}")
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "-" label "${folder}")
  set(exe "test-${label}")
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${layer} ${ARG_LINK} GTest::gtest GTest::gtest_main)
  target_include_directories(${exe} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  adl_test_program_options(${exe})
  target_compile_definitions(${exe} PRIVATE
    ADL_TEST_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    ADL_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
    ${ARG_DEFINES})
  adl_add_test_suites(${exe} LABEL "${label}" ENVIRONMENT ${ARG_ENVIRONMENT})
endfunction()
