# Provides GTest::gtest_main for the tests, the black-box suite built on its
# own among them. An installed GoogleTest fits only the compiler, standard
# library and target it was built for, so a build for another (a cross
# build, or clang with libc++) names GoogleTest's sources in
# TOTAL_REPORT_GTEST_SOURCE_DIR and builds them with its own toolchain.

set(TOTAL_REPORT_GTEST_SOURCE_DIR
    ""
    CACHE PATH
          "GoogleTest sources to build with this toolchain instead of using an installed GoogleTest")

if(TOTAL_REPORT_GTEST_SOURCE_DIR)
  if(NOT EXISTS ${TOTAL_REPORT_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(
      FATAL_ERROR
        "TOTAL_REPORT_GTEST_SOURCE_DIR is ${TOTAL_REPORT_GTEST_SOURCE_DIR}, "
        "which holds no GoogleTest sources. On Debian and Ubuntu they come "
        "with the googletest package, in /usr/src/googletest.")
  endif()
  set(BUILD_GMOCK OFF)
  set(INSTALL_GTEST OFF)
  add_subdirectory(${TOTAL_REPORT_GTEST_SOURCE_DIR} googletest EXCLUDE_FROM_ALL
                   SYSTEM)
else()
  set(minimum 1.10)
  find_package(GTest ${minimum})
  if(NOT GTest_FOUND)
    message(
      FATAL_ERROR
        "The tests need GoogleTest ${minimum} or later, which was not found. "
        "Install it (Debian and Ubuntu: apt-get install libgtest-dev; "
        "Fedora: dnf install gtest-devel; Homebrew: brew install googletest), "
        "or set TOTAL_REPORT_GTEST_SOURCE_DIR to GoogleTest's sources.")
  endif()
endif()
