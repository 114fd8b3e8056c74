# total_report_add_test_program(target sources...): a GoogleTest program
# built as the project builds its own code (C++20, no extensions, the
# developer's warnings and sanitizers), with its tests registered in CTest.
# Wine's first start in a new prefix takes seconds, so listing the tests of
# an emulated program may take that long.

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/target-options.cmake)
include(GoogleTest)

# TOTAL_REPORT_TEST_FIXTURES names the CTest fixtures that each test needs.
function(total_report_add_test_program target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE GTest::gtest_main)
  total_report_apply_target_options(${target})
  # A test that hangs fails after a minute.
  set(properties PROPERTIES TIMEOUT 60)
  if(TOTAL_REPORT_TEST_FIXTURES)
    list(APPEND properties FIXTURES_REQUIRED "${TOTAL_REPORT_TEST_FIXTURES}")
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 ${properties})
endfunction()
