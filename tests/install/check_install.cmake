# cmake -P script: installs BUILD_DIR into a scratch prefix, checks the
# installed files and program, then configures, builds and runs the consumer
# project against that prefix alone.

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

foreach(
  installed IN
  ITEMS ${BINDIR}/total-report
        ${MANDIR}/man1/total-report.1
        ${INCLUDEDIR}/total_report/sum_of_three.hpp
        ${LIBDIR}/cmake/total_report/total_reportConfig.cmake
        ${LIBDIR}/cmake/total_report/total_reportConfigVersion.cmake
        ${LIBDIR}/cmake/total_report/total_report_targets.cmake)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
file(GLOB libraries ${prefix}/${LIBDIR}/libtotal_report.*)
if(NOT libraries)
  message(FATAL_ERROR "not installed: ${LIBDIR}/libtotal_report.*")
endif()

expect_output("Total = 50\n" ${prefix}/${BINDIR}/total-report)

set(consumer_build ${WORK_DIR}/consumer-build)
set(configure_consumer
    ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_CXX_FLAGS=${CXX_FLAGS}
    -DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run_checked(${configure_consumer} -B ${consumer_build})

# The package must come from the scratch prefix, not from anything else
# installed on the machine.
file(STRINGS ${consumer_build}/CMakeCache.txt found_dir
     REGEX "^total_report_DIR:")
string(REGEX REPLACE "^[^=]*=" "" found_dir "${found_dir}")
if(NOT found_dir STREQUAL "${prefix}/${LIBDIR}/cmake/total_report")
  message(FATAL_ERROR "consumer found total_report in ${found_dir}")
endif()

run_checked(${CMAKE_COMMAND} --build ${consumer_build})
expect_output("50 2147483647 2147483647\n" ${consumer_build}/consumer)

# The version file turns away a consumer that needs another major version.
execute_process(
  COMMAND ${configure_consumer} -B ${WORK_DIR}/consumer-wrong-version
          -DTOTAL_REPORT_REQUIRED_VERSION=2.0
  RESULT_VARIABLE result
  OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0)
  message(FATAL_ERROR "find_package(total_report 2.0) accepted version 1")
endif()
