# The negative controls of the black-box checks: each known-wrong program
# of wrong-programs, built from wrong_program.cpp, run through the case
# whose check exists for its fault; the test passes only where run-case.sh
# fails the program with that check's own message, and skips where the
# case skips. Included by ../blackbox/CMakeLists.txt, whose run_case and
# scratch it uses, in a native build.

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                       ${CMAKE_CURRENT_LIST_DIR}/wrong-programs)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/wrong-programs rows REGEX "^[a-z]")
set(controls "")
foreach(row IN LISTS rows)
  if(NOT row MATCHES "^([a-z0-9_]+) +([A-Za-z]+)(/in_one_write)? +(.+)$")
    message(FATAL_ERROR "wrong-programs: a line that is not FAULT CASE "
                        "MESSAGE: ${row}")
  endif()
  set(fault ${CMAKE_MATCH_1})
  set(case ${CMAKE_MATCH_2})
  set(one_write "")
  if(CMAKE_MATCH_3)
    set(one_write --one-write)
  endif()
  string(REGEX REPLACE "([][.*+?^$()|{}\\])" "\\\\\\1" message
                       "${CMAKE_MATCH_4}")
  set(program wrong_program_${fault})
  add_executable(${program} ${CMAKE_CURRENT_LIST_DIR}/wrong_program.cpp)
  target_compile_definitions(${program} PRIVATE TOTAL_REPORT_FAULT=${fault})
  total_report_apply_target_options(${program})
  add_test(NAME control/${fault}
           COMMAND ${run_case} --timeout 3 ${one_write} --scratch
                   ${scratch}/control-${fault} ${case} $<TARGET_FILE:${program}>)
  set_tests_properties(
    control/${fault}
    PROPERTIES PASS_REGULAR_EXPRESSION "${case}: FAILED: ${message}"
               SKIP_REGULAR_EXPRESSION "SKIPPED: " TIMEOUT 30)
  list(APPEND controls control/${fault})
endforeach()
if(NOT controls)
  message(FATAL_ERROR "tests/controls/wrong-programs holds no control")
endif()
