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

# The C++ library headers most of our sources include, precompiled once per
# target when ADL_PRECOMPILED_HEADERS is on; a target adds its own (GoogleTest,
# Qt). Only headers from outside the project: a change to one of ours never
# rebuilds a whole target through its precompiled header.
set(ADL_PRECOMPILED_STD_HEADERS
  <algorithm> <array> <cstdint> <cstring> <functional> <memory> <optional>
  <span> <string> <string_view> <utility> <vector>)

# Gives target the precompiled C++ library headers and the further headers
# in ARGN.
function(adl_precompile_headers target)
  if(ADL_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ADL_PRECOMPILED_STD_HEADERS} ${ARGN})
  endif()
endfunction()

# One library target per layer folder; a folder that has no sources yet is an
# interface library, so the layer order already holds before its code arrives.
# PRECOMPILE names headers from outside the project that most of the layer's
# sources include, precompiled with the C++ library's. EXCLUDE names
# sub-folders whose sources are no part of the library (a program's main).
# The sources compile in batches like a program's (adl_unity_sources), so
# their file-local names must differ across the whole layer.
function(adl_add_layer target)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRECOMPILE;EXCLUDE" ${ARGN})
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  adl_collect_sources(sources "${PROJECT_SOURCE_DIR}" "${folder}")
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${excluded}/")
  endforeach()
  if(sources)
    add_library(${target} STATIC)
    adl_unity_sources(${target} ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
    adl_precompile_headers(${target} ${ARG_PRECOMPILE})
    adl_unity_names_check(${target} ${ARG_DEPENDS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# What every test program's own sources get: in the Debug build (the
# sanitizer build), no optimisation. Most of a test source's compile time is
# code generation for its assertions, while most of its run time is spent in
# the layers, which keep the build's level. Under the sanitizers the test
# sources leave out the checks made at every member access and pointer step
# (vptr, null, alignment, pointer overflow, non-null attributes): they about
# halve a test source's compile, a null or dangling pointer in a test still
# stops it (the fault, AddressSanitizer), and the layers keep every check.
function(adl_test_program_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  if(ADL_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fno-sanitize=vptr,null,alignment,pointer-overflow,nonnull-attribute,returns-nonnull-attribute)
  endif()
endfunction()

# The layers' libraries, the test programs, the benchmark program and the
# fuzz targets compile their sources in batches, a batch one translation
# unit: a source spends most of its compile in the headers it shares with its
# neighbours (the C++ library, Qt, GoogleTest or Google Benchmark, the layers'
# own), and a batch parses and instantiates them once. The sources of one
# library or program thus share one scope: file-local names (anonymous
# namespaces, statics, usings, macros) must differ between its files,
# whichever batch they fall in. A source with the property
# SKIP_UNITY_BUILD_INCLUSION compiles on its own. ADL_UNITY_TESTS=OFF builds
# every source on its own, which suits editing a single file.
option(ADL_UNITY_TESTS "Compile the sources of the libraries, test, benchmark and fuzz programs in batches" ON)
set(ADL_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a library or program")

# Gives target's sources (absolute paths below the project) to it in
# batches. A batch file names its sources relative to the project folder,
# which is on every library's and program's include path, so that ccache
# finds a batch compiled in another checkout of the same sources; CMake's own
# unity files name them by absolute path. Batches are rewritten only when
# their list changes.
function(adl_unity_sources target)
  if(NOT ADL_UNITY_TESTS OR ADL_UNITY_BATCH_SIZE LESS 2)
    target_sources(${target} PRIVATE ${ARGN})
    return()
  endif()
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}_unity")
  set(batch 0)
  set(count 0)
  set(content "")
  set(batches "")
  set(batched "")
  foreach(source IN LISTS ARGN)
    get_source_file_property(skip "${source}" SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      target_sources(${target} PRIVATE "${source}")
      continue()
    endif()
    list(APPEND batched "${source}")
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL ADL_UNITY_BATCH_SIZE)
      file(CONFIGURE OUTPUT "${folder}/batch_${batch}.cpp" CONTENT "${content}" @ONLY)
      list(APPEND batches "${folder}/batch_${batch}.cpp")
      math(EXPR batch "${batch} + 1")
      set(count 0)
      set(content "")
    endif()
  endforeach()
  if(count GREATER 0)
    file(CONFIGURE OUTPUT "${folder}/batch_${batch}.cpp" CONTENT "${content}" @ONLY)
    list(APPEND batches "${folder}/batch_${batch}.cpp")
  endif()
  # The sources stay in the target for editors, compiled only through their batch.
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batched} ${batches})
  list(TRANSFORM batches REPLACE "^(.+)$" "#include \"\\1\"\n" OUTPUT_VARIABLE whole)
  string(JOIN "" whole ${whole})
  file(CONFIGURE OUTPUT "${folder}/whole.cpp" CONTENT "${whole}" @ONLY)
endfunction()

# The check of the names (target check-unity-names): all batched sources of
# a library or program parsed as one unit, so that a clash shows now, not
# when a new file moves a batch border. ARGN: the libraries it links.
function(adl_unity_names_check target)
  if(NOT ADL_UNITY_TESTS OR ADL_UNITY_BATCH_SIZE LESS 2)
    return()
  endif()
  add_library(${target}-names OBJECT EXCLUDE_FROM_ALL "${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/whole.cpp")
  # The libraries give their include folders as the program gets them (system
  # folders stay system folders); definitions and options are the program's,
  # also those added after this call.
  target_link_libraries(${target}-names PRIVATE ${ARGN})
  target_include_directories(${target}-names PRIVATE "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  target_compile_definitions(${target}-names PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  target_compile_options(${target}-names PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS> -fsyntax-only)
  if(NOT TARGET check-unity-names)
    add_custom_target(check-unity-names)
  endif()
  add_dependencies(check-unity-names ${target}-names)
endfunction()

# One GoogleTest executable per tested layer: tests/<folder>/ and its concept
# sub-folders, linked against that layer and labelled with the folder name
# ("engine/core" becomes the label "engine-core"), each of its suites a
# CTest test (AdlTestSuites.cmake). LINK adds libraries,
# DEFINES compile definitions, ENVIRONMENT variables every test runs with and
# PRECOMPILE further headers from outside the project to precompile.
function(adl_add_tests folder layer)
  cmake_parse_arguments(ARG "" "" "LINK;DEFINES;ENVIRONMENT;PRECOMPILE" ${ARGN})
  adl_collect_sources(sources "${CMAKE_CURRENT_SOURCE_DIR}" "${folder}")
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "-" label "${folder}")
  set(exe "test-${label}")
  add_executable(${exe})
  adl_unity_sources(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${layer} ${ARG_LINK} GTest::gtest GTest::gtest_main)
  target_include_directories(${exe} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  adl_test_program_options(${exe})
  adl_precompile_headers(${exe} <gtest/gtest.h> ${ARG_PRECOMPILE})
  target_compile_definitions(${exe} PRIVATE
    ADL_TEST_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    ADL_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
    ${ARG_DEFINES})
  adl_unity_names_check(${exe} ${layer} ${ARG_LINK} GTest::gtest)
  adl_add_test_suites(${exe} LABEL "${label}" ENVIRONMENT ${ARG_ENVIRONMENT})
endfunction()
