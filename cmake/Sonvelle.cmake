# sonvelle_test(NAME name SOURCES a_test.cpp ... LIBS lib ... LABELS unit|media|gpu|ui|e2e)
# One GoogleTest binary per call, registered with CTest case by case.
function(sonvelle_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${T_NAME} PRIVATE
    SONVELLE_BUNDLE_DIR="${SONVELLE_BUNDLE_DIR}"
    SONVELLE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  gtest_discover_tests(${T_NAME}
    PROPERTIES LABELS "${T_LABELS}"
    ENVIRONMENT "SONVELLE_BUNDLE_DIR=${SONVELLE_BUNDLE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
