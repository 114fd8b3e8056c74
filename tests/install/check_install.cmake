# cmake -P script: installs BUILD_DIR into a scratch prefix, runs the
# installed program, then builds and runs the consumer against that prefix
# alone: as a CMake project on C++17, and with pkg-config. Each installed
# file is checked by its use; which files there are is the install rules'
# business, and the Debian build's dh_install and dh_missing hold them to
# debian/*.install.

function(run_checked)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGV}")
  endif()
endfunction()

function(expect_output expected)
  execute_process(
    COMMAND ${ARGN}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
  if(NOT result EQUAL 0
     OR NOT output STREQUAL expected
     OR NOT errors STREQUAL "")
    message(
      FATAL_ERROR
        "${ARGN}: exit ${result}, stdout [${output}], stderr [${errors}]; "
        "wanted exit 0, stdout [${expected}], no stderr")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

run_checked(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# Installed into a directory that the loader searches, such as /usr/lib, a
# shared library gives the program no run-time path; the scratch prefix
# stands in for that directory here.
if(LIBDIR_SEARCHED)
  set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
endif()
expect_output("Total = 50\n" ${prefix}/${BINDIR}/total-report)

# A library built with sanitizers needs their runtime in every program that
# links it.
if(SANITIZERS)
  string(APPEND CXX_FLAGS " -fsanitize=${SANITIZERS}")
  string(APPEND EXE_LINKER_FLAGS " -fsanitize=${SANITIZERS}")
endif()

# The consumer keeps its own C++ standard: the package asks only for what
# the header needs.
set(consumer_build ${WORK_DIR}/consumer-build)
set(configure_consumer
    ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_CXX_FLAGS=${CXX_FLAGS}
    -DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_CXX_STANDARD=17
    -DCMAKE_CXX_EXTENSIONS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
run_checked(${configure_consumer} -B ${consumer_build})
file(READ ${consumer_build}/compile_commands.json commands)
if(NOT commands MATCHES "-std=c\\+\\+17"
   OR commands MATCHES "-std=(c|gnu)\\+\\+[2-9][0-9a-z]")
  message(FATAL_ERROR "the consumer on C++17 was not compiled with "
                      "-std=c++17 alone: ${commands}")
endif()

# The package must come from the scratch prefix, not from anything else
# installed on the machine.
file(STRINGS ${consumer_build}/CMakeCache.txt found_dir
     REGEX "^total_report_DIR:")
string(REGEX REPLACE "^[^=]*=" "" found_dir "${found_dir}")
if(NOT found_dir STREQUAL "${prefix}/${CMAKEDIR}")
  message(FATAL_ERROR "consumer found total_report in ${found_dir}")
endif()

if(NOT SHARED AND NOT commands MATCHES "-DTOTAL_REPORT_STATIC_DEFINE")
  message(FATAL_ERROR "the static library's CMake target does not define "
                      "TOTAL_REPORT_STATIC_DEFINE: ${commands}")
endif()
run_checked(${CMAKE_COMMAND} --build ${consumer_build})
file(READ ${CONSUMER_DIR}/expected-output consumer_output)
expect_output("${consumer_output}" ${consumer_build}/consumer)

# The same consumer, built with only a compiler and pkg-config, as a Make or
# Meson user would; PKG_CONFIG_LIBDIR keeps out every other .pc file. The
# .pc file names the configured prefix, and is relocated to the scratch one
# as pkg-config relocates any package.
find_program(PKG_CONFIG NAMES pkg-config pkgconf)
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "this test needs pkg-config (Debian: apt-get install "
                      "pkgconf)")
endif()
set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/${LIBDIR}/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})
execute_process(
  COMMAND ${PKG_CONFIG} --define-variable=prefix=${prefix} --cflags --libs
          total_report
  RESULT_VARIABLE result
  OUTPUT_VARIABLE pc_flags
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pkg-config --cflags --libs total_report failed")
endif()
# A static library's consumers must not import its function (dllimport on
# Windows): its export mark is empty for them.
if(NOT SHARED AND NOT pc_flags MATCHES "-DTOTAL_REPORT_STATIC_DEFINE")
  message(FATAL_ERROR "the static library's pkg-config flags lack "
                      "-DTOTAL_REPORT_STATIC_DEFINE: ${pc_flags}")
endif()
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(extra_flags UNIX_COMMAND "${CXX_FLAGS} ${EXE_LINKER_FLAGS}")
set(pc_consumer ${WORK_DIR}/pkg-config-consumer)
run_checked(${CXX_COMPILER} -std=c++17 ${extra_flags} ${CONSUMER_DIR}/main.cpp
            ${pc_flags} -o ${pc_consumer})
# pkg-config names no run-time path; a shared library is found as one
# installed in a system directory would be.
set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
expect_output("${consumer_output}" ${pc_consumer})

# The version file turns away a consumer that needs another major version.
execute_process(
  COMMAND ${configure_consumer} -B ${WORK_DIR}/consumer-wrong-version
          -DTOTAL_REPORT_REQUIRED_VERSION=2.0
  RESULT_VARIABLE result
  OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0)
  message(FATAL_ERROR "find_package(total_report 2.0) accepted version 1")
endif()
