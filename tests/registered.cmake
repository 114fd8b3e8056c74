# cmake -P: the tests registered in BUILD_DIR (ctest --show-only) are
# those that this build should have, each with a TIMEOUT: a test that is
# not registered passes by not running. What it should have: a test for
# each case of blackbox/cases (and its in_one_write twin where the case
# expects an error line), for each negative control of controls/, and the
# tests that the build's platform and options call for. Registered tests
# beyond those are not its concern. And the tests labelled harness are
# the tests of the tests: the negative controls, the kill sweep and the
# cases run by a caller that ignores signals. And each test is pinned to
# what platform-skips rules out on this build's platforms, and a case
# that it rules out is registered.
#
# Input variables: BUILD_DIR, WORK_DIR (made afresh), CTEST, SOURCE_DIR
# (tests/), and the build's
# facts: SYSTEM (CMAKE_SYSTEM_NAME), CROSS (cross-compiling), EMULATOR (one
# is set), WINDOWS (the program is one), PLATFORMS (its platforms, as
# tests/cmake/platform-skips.cmake names them), INSTALL (install rules are made),
# DYNAMIC (the program is a dynamic one of this host), FUSE (failing_fs is built),
# ABI (the ABI check is set up).

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/cmake/verdicts.cmake)
# ctest keeps the log of its run in the directory that it is run on, and
# a second ctest there would write over that of the run that runs this:
# it runs on a directory of its own that names the build's.
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/CTestTestfile.cmake "subdirs([==[${BUILD_DIR}]==])\n")
execute_process(COMMAND ${CTEST} --show-only=json-v1 --test-dir ${WORK_DIR}
                OUTPUT_VARIABLE json RESULT_VARIABLE result)
file(REMOVE_RECURSE ${WORK_DIR})
if(NOT result EQUAL 0)
  total_report_setup_failure("ctest --show-only failed")
endif()
string(JSON count LENGTH "${json}" tests)
# What tests/platform-skips rules out on this build's platforms (PLATFORMS,
# comma-separated), read by a reader of this check's own: a line's first
# word is a platform, its second a test.
string(REPLACE "," ";" platforms "${PLATFORMS}")
set(ruled_out "")
file(STRINGS ${SOURCE_DIR}/platform-skips rows REGEX "^[^# \t]")
foreach(row IN LISTS rows)
  string(REGEX MATCH "^([^ ]+) +([^ ]+)" _ "${row}")
  if(CMAKE_MATCH_1 IN_LIST platforms)
    list(APPEND ruled_out "${CMAKE_MATCH_2}")
  endif()
endforeach()

set(registered "")
set(untimed "")
set(mislabelled "")
set(unpinned "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" tests ${i} name)
  list(APPEND registered "${name}")
  string(JSON properties ERROR_VARIABLE none GET "${json}" tests ${i} properties)
  if(NOT properties MATCHES "\"name\" *: *\"TIMEOUT\"")
    list(APPEND untimed "${name}")
  endif()
  # The tests of the tests, and they alone, are labelled harness: the
  # presets that leave those out must not leave out a test of the program.
  set(harness FALSE)
  if(properties MATCHES "\"name\" *: *\"LABELS\",[^]]*\"harness\"")
    set(harness TRUE)
  endif()
  set(of_the_tests FALSE)
  if(name MATCHES "^control/|/signals_ignored_by_its_caller$"
     OR name STREQUAL "blackbox_killed_leaves_nothing")
    set(of_the_tests TRUE)
  endif()
  if(NOT harness STREQUAL of_the_tests)
    list(APPEND mislabelled "${name}")
  endif()
  # Each test but GoogleTest's (named Suite.Test, which skip by no
  # platform) is pinned: yes where its platform rules it out, else no.
  set(pin no)
  if(name IN_LIST ruled_out)
    set(pin yes)
  endif()
  if(NOT name MATCHES "[A-Za-z]\\.[A-Za-z]"
     AND NOT properties MATCHES "\"TOTAL_REPORT_PLATFORM_SKIP=${pin}\"")
    list(APPEND unpinned "${name} (not TOTAL_REPORT_PLATFORM_SKIP=${pin})")
  endif()
endforeach()

set(runs_programs TRUE)
if(CROSS AND NOT EMULATOR)
  set(runs_programs FALSE)
endif()
set(expected tests_are_registered)
if(NOT CROSS)
  list(APPEND expected docs_show_the_report control/docs_show_another_report
       needs_are_declared control/needs_are_declared_with_an_undeclared_need
       control/needs_are_declared_with_a_skip_of_its_own
       needs_rule_holds control/tests_are_registered_beyond_the_build
       control/tests_are_registered_without_ctest
       control/tests_are_registered_of_faulty_tests)
endif()
if(runs_programs)
  # The cases as run-case.sh finds them, by a reader of this check's own,
  # not the one that registers them: a line's first word is a case's name,
  # its second what it expects.
  file(STRINGS ${SOURCE_DIR}/blackbox/cases rows REGEX "^[^# \t]")
  foreach(row IN LISTS rows)
    string(REGEX MATCH "^([^ ]+) +([^ ]+)" _ "${row}")
    set(case ${CMAKE_MATCH_1})
    list(APPEND expected blackbox/${case})
    if(CMAKE_MATCH_2 MATCHES "^E")
      list(APPEND expected blackbox/${case}/in_one_write)
    endif()
  endforeach()
  list(APPEND expected blackbox/OutputDeviceFull/in_one_write/without_strace)
  if(NOT WINDOWS)
    list(APPEND expected blackbox/ReaderGone/signals_ignored_by_its_caller
         blackbox/FileSizeLimit/signals_ignored_by_its_caller)
  endif()
  if(NOT CROSS)
    list(APPEND expected skip_reasons_are_shown)
  endif()
  if(NOT WINDOWS)
    list(APPEND expected blackbox_killed_leaves_nothing
         control/kill_sweep_with_kills_that_miss control/kill_sweep_with_a_failing_rm)
    if(FUSE)
      list(APPEND expected control/kill_sweep_finds_a_lingering_fs)
    endif()
  endif()
  if(DYNAMIC OR (SYSTEM STREQUAL "Linux" AND NOT CROSS))
    list(APPEND expected blackbox_runner_preload_not_inherited
         control/preload_through_a_leaky_runner)
  endif()
endif()
if(SYSTEM STREQUAL "Linux" AND NOT CROSS)
  list(APPEND expected static_pie_fallback_names_its_cause)
  foreach(table IN ITEMS wrong-programs wrong-calls)
    file(STRINGS ${SOURCE_DIR}/controls/${table} rows REGEX "^[a-z]")
    foreach(row IN LISTS rows)
      # A known-wrong program's row is FAULT CASE..., a wrong call's NAME
      # ARGUMENTS...
      string(REGEX MATCH "^([a-z0-9_]+) +([^ ]+)" _ "${row}")
      if(table STREQUAL wrong-calls)
        list(APPEND expected control/run-case/${CMAKE_MATCH_1})
      else()
        list(APPEND expected control/${CMAKE_MATCH_1}/${CMAKE_MATCH_2})
      endif()
    endforeach()
  endforeach()
endif()
if(INSTALL AND NOT CROSS)
  list(APPEND expected install_and_consume install_and_consume_meson
       install_and_consume_meson_missing install_under_umask_077
       control/install_under_umask_077_unmended
       control/install_and_consume_any_version
       control/install_and_consume_meson_any_method
       install_under_umask_077_used_by_another_user)
endif()
if(ABI)
  list(APPEND expected library_abi_matches_baseline)
endif()

# A case that the platform rules out is one of this build's.
if(runs_programs)
  list(FILTER ruled_out INCLUDE REGEX "^blackbox/")
  list(APPEND expected ${ruled_out})
endif()
set(missing "")
foreach(name IN LISTS expected)
  if(NOT name IN_LIST registered)
    list(APPEND missing "${name}")
  endif()
endforeach()
# GoogleTest's, named Suite.Test, are the test program's own to list.
if(runs_programs AND NOT registered MATCHES "[A-Za-z]\\.[A-Za-z]")
  list(APPEND missing "any GoogleTest test")
endif()
set(faults "")
if(missing)
  list(JOIN missing "\n  " missing)
  list(APPEND faults "not registered:\n  ${missing}")
endif()
if(untimed)
  list(JOIN untimed "\n  " untimed)
  list(APPEND faults "registered without a TIMEOUT:\n  ${untimed}")
endif()
if(mislabelled)
  list(JOIN mislabelled "\n  " mislabelled)
  list(APPEND faults "labelled harness but not a test of the tests, or the other way round:\n  ${mislabelled}")
endif()
if(unpinned)
  list(JOIN unpinned "\n  " unpinned)
  list(APPEND faults "not pinned to what platform-skips rules out:\n  ${unpinned}")
endif()
if(faults)
  list(JOIN faults "\nFAILED: " faults)
  total_report_failed("${faults}")
endif()
list(LENGTH expected expected_count)
message(STATUS "the ${expected_count} tests that this build should have are "
               "registered, and every test of ${count} has a TIMEOUT")
