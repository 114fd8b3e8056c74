# cmake -P script: installs BUILD_DIR as a user does, into PREFIX, which is
# not the configured prefix and has a blank in it, runs the installed
# program as a user runs it, then builds and runs the CMake and pkg-config
# consumers of check-consumers.sh against that prefix, found as a user's
# build finds it (the environment, CMAKE_PREFIX_PATH and the rest, is the
# test's). Then the two other ways to give the install its prefix: a
# relative --prefix, and a staged install (DESTDIR), whose pkg-config file
# must name the final prefix; and a prefix that no pkg-config file can
# name, which must fail the install. Each installed file is checked by its
# use; which files there are is the install rules' business, and the
# Debian build's dh_install and dh_missing hold them to debian/*.install.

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

# expect_pc_prefix PC_DIR PREFIX: the .pc file in PC_DIR names PREFIX.
function(expect_pc_prefix pc_dir prefix)
  unset(ENV{PKG_CONFIG_PATH})
  set(ENV{PKG_CONFIG_LIBDIR} ${pc_dir})
  execute_process(
    COMMAND pkg-config --variable=prefix total_report
    RESULT_VARIABLE result
    OUTPUT_VARIABLE named
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  unset(ENV{PKG_CONFIG_LIBDIR})
  # pkgconf escapes a path for a shell, a blank as "\ ": unescaped, it is
  # the path itself.
  string(REGEX REPLACE "\\\\(.)" "\\1" named "${named}")
  if(NOT result EQUAL 0 OR NOT named STREQUAL prefix)
    message(FATAL_ERROR "the .pc file in ${pc_dir} names the prefix "
                        "[${named}], not [${prefix}]")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run_checked(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})

# A program linked to the shared library finds it by its run-time path,
# wherever it is installed; installed into a directory that the loader
# searches, such as /usr/lib, it has none, and the scratch prefix stands in
# for that directory here.
set(program ${PREFIX}/${BINDIR}/total-report)
if(LIBDIR_SEARCHED AND SHARED)
  set(program ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${PREFIX}/${LIBDIR}
              ${program})
endif()
# The line that the checks expect, from its one home.
file(READ ${CMAKE_CURRENT_LIST_DIR}/../expected-report report)
expect_output("${report}" ${program})

run_checked(sh ${CMAKE_CURRENT_LIST_DIR}/check-consumers.sh ${PREFIX}
            ${VERSION} ${WORK_DIR}/consumers cmake pkg-config)

# A relative --prefix is taken from the working directory.
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix relative
          --component total_report_development
  WORKING_DIRECTORY ${WORK_DIR}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
expect_pc_prefix(${WORK_DIR}/relative/${LIBDIR}/pkgconfig
                 ${WORK_DIR}/relative)

# A staged install keeps the final prefix, the configured one.
set(ENV{DESTDIR} ${WORK_DIR}/stage)
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component
          total_report_development OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
unset(ENV{DESTDIR})
expect_pc_prefix(${WORK_DIR}/stage${INSTALL_PREFIX}/${LIBDIR}/pkgconfig
                 ${INSTALL_PREFIX})

# A prefix that a pkg-config file cannot name fails the install, and no
# .pc file points anywhere else.
set(unnameable "${WORK_DIR}/dollar\${brace}")
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${unnameable}
          --component total_report_development
  RESULT_VARIABLE result
  OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0 OR EXISTS "${unnameable}/${LIBDIR}/pkgconfig/total_report.pc")
  message(FATAL_ERROR "the install into ${unnameable} did not fail, or left "
                      "a .pc file")
endif()
