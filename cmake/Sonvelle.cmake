# sonvelle_test(NAME name SOURCES a_test.cpp ... LIBS lib ... LABELS unit|media|gpu|ui|e2e)
# One GoogleTest binary per call (one per module where the labels agree), registered with CTest
# case by case.
#
# GoogleTest's headers and the standard headers every test uses are compiled once into a
# precompiled header that every test target reuses: parsing them was most of a test file's
# compile time.
function(sonvelle_test_pch)
  if(TARGET sonvelle_test_pch)
    return()
  endif()
  # An executable like the tests, so that its code-generation flags (-fPIE) match theirs.
  add_executable(sonvelle_test_pch EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
  target_link_libraries(sonvelle_test_pch PRIVATE GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # Many module libraries pass -pthread (it defines _REENTRANT); GCC refuses a header compiled
  # without it, so the header and every test are compiled with it.
  target_compile_options(sonvelle_test_pch PRIVATE -pthread)
  target_precompile_headers(sonvelle_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <atomic> <chrono> <condition_variable> <filesystem> <fstream> <functional> <map>
    <memory> <mutex> <optional> <set> <string> <string_view> <thread> <vector>)
endfunction()

function(sonvelle_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  sonvelle_test_pch()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_precompile_headers(${T_NAME} REUSE_FROM sonvelle_test_pch)
  target_compile_options(${T_NAME} PRIVATE -pthread)
  target_compile_definitions(${T_NAME} PRIVATE
    SONVELLE_BUNDLE_DIR="${SONVELLE_BUNDLE_DIR}"
    SONVELLE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  gtest_discover_tests(${T_NAME}
    ENVIRONMENT "SONVELLE_BUNDLE_DIR=${SONVELLE_BUNDLE_DIR}"
    DISCOVERY_TIMEOUT 60)
  # Labels are set by a file of our own that ctest reads after the discovered tests: passed
  # through gtest_discover_tests, a list of labels ("unit;tsan") reaches ctest as its first
  # label only, and `ctest -L tsan` would find nothing.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake)
  file(WRITE ${labels_file}
    "if(${T_NAME}_TESTS)\n  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

# sonvelle_database_fragment(target): `target` writes a fragment of the content mirror's
# catalogue, ${SONVELLE_BUNDLE_DIR}/content/database.d/<owner>.json (one JSON object of
# top-level database keys). The merge into content/database.json runs after every such target.
function(sonvelle_database_fragment target)
  set_property(GLOBAL APPEND PROPERTY SONVELLE_DATABASE_FRAGMENTS ${target})
endfunction()
