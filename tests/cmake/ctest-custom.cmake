# What ctest, run in this build directory, does around a run of the tests
# (ctest reads CTestCustom.cmake from the directory that it runs in):
# before, it takes the directory for this run alone (tests/one-run.sh);
# after, it shows why each test that skipped did so, a line each
# (tests/skip-reasons.sh), without -V, then lets the directory go.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH tests_dir)
file(
  CONFIGURE
  OUTPUT ${CMAKE_BINARY_DIR}/CTestCustom.cmake
  CONTENT
    [==[set(CTEST_CUSTOM_PRE_TEST [[sh "@tests_dir@/one-run.sh" take "@CMAKE_BINARY_DIR@/Testing/Temporary"]])
set(CTEST_CUSTOM_POST_TEST
    [[sh "@tests_dir@/skip-reasons.sh" "@CMAKE_BINARY_DIR@/Testing/Temporary"]]
    [[sh "@tests_dir@/one-run.sh" release "@CMAKE_BINARY_DIR@/Testing/Temporary"]])
]==]
  @ONLY)
