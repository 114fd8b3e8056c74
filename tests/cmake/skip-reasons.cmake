# Makes ctest, run in this build directory, end by showing why each test
# that skipped did so, a line each (tests/skip-reasons.sh), without -V:
# ctest reads CTestCustom.cmake from the directory that it runs in.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH tests_dir)
file(
  CONFIGURE
  OUTPUT ${CMAKE_BINARY_DIR}/CTestCustom.cmake
  CONTENT
    [==[set(CTEST_CUSTOM_POST_TEST [[sh "@tests_dir@/skip-reasons.sh" "@CMAKE_BINARY_DIR@/Testing/Temporary"]])
]==]
  @ONLY)
