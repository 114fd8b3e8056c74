# The negative controls of the black-box checks: each known-wrong program
# of wrong-programs, built from model_program.cpp, run through the case
# whose check exists for its fault; the test passes only where run-case.sh
# fails the program with that check's own message, and skips where the
# case skips. And each call of wrong-calls, which run-case.sh must end as
# a set-up failure. Included by ../blackbox/CMakeLists.txt, whose
# run_case, scratch and start it uses, in a native build.

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/table-rows.cmake)

# The model, without a fault by its own name, for the runner's own
# checks; with each fault by a link named for it. It writes the line that
# the checks expect, from its one home.
set(expected_report ${CMAKE_CURRENT_LIST_DIR}/../expected-report)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${expected_report})
file(STRINGS ${expected_report} report LIMIT_COUNT 1)
add_executable(model_program ${CMAKE_CURRENT_LIST_DIR}/model_program.cpp)
string(REPLACE "\\" "\\\\" report_literal "${report}")
string(REPLACE "\"" "\\\"" report_literal "${report_literal}")
target_compile_definitions(model_program PRIVATE "TOTAL_REPORT_LINE=\"${report_literal}\"")
total_report_apply_target_options(model_program)

total_report_table_rows(
  ${CMAKE_CURRENT_LIST_DIR}/wrong-programs rows
  "^([a-z][a-z0-9_]* +[A-Z][A-Za-z0-9]*(/in_one_write)?) +.+$" "FAULT CASE MESSAGE")
set(faults "")
foreach(row IN LISTS rows)
  string(REGEX MATCH "^([a-z][a-z0-9_]*) +([A-Z][A-Za-z0-9]*)(/in_one_write)? +(.+)$" _ "${row}")
  set(fault ${CMAKE_MATCH_1})
  set(case ${CMAKE_MATCH_2}${CMAKE_MATCH_3})
  set(one_write "")
  if(CMAKE_MATCH_3)
    set(one_write --one-write)
  endif()
  set(message "${CMAKE_MATCH_4}")
  # Of a case of the table (blackbox's cases), one that expects an error
  # line where its write count is what runs it.
  string(REPLACE "/in_one_write" "" case_name "${case}")
  set(expects "")
  foreach(known IN LISTS cases)
    if(known MATCHES "^${case_name}\\|(.*)$")
      set(expects ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT expects OR (one_write AND NOT expects MATCHES "^E"))
    message(FATAL_ERROR "wrong-programs: a case that the cases' table lacks, "
                        "or whose write count it does not run: ${row}")
  endif()
  # REPORT in a message stands for the line.
  string(REPLACE "REPORT" "${report}" message "${message}")
  total_report_regex_of("${message}" message)
  set(program wrong_program_${fault})
  # A fault is one program, whatever number of cases runs it.
  if(NOT fault IN_LIST faults)
    list(APPEND faults ${fault})
    add_custom_command(
      TARGET model_program
      POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink
              $<TARGET_FILE_NAME:model_program> ${program}
      WORKING_DIRECTORY $<TARGET_FILE_DIR:model_program>
      VERBATIM)
  endif()
  set(control control/${fault}/${case})
  string(REPLACE "/" "-" control_scratch "${control}")
  total_report_add_control(
    ${control} 1 "${case_name}: FAILED: ${message}" ${run_case} --timeout 2
    ${one_write} --scratch ${scratch}/${control_scratch} ${case_name}
    $<TARGET_FILE_DIR:model_program>/${program})
endforeach()

# Two blanks or more part the columns.
total_report_table_rows(
  ${CMAKE_CURRENT_LIST_DIR}/wrong-calls rows
  "^([a-z][a-z0-9_]*)  +[^ ]([^ ]| [^ ])*  +[^ ]([^ ]| [^ ])*$"
  "NAME ARGUMENTS MESSAGE, parted by two blanks or more, NAME in lower case")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "  +" ";" columns "${row}")
  list(GET columns 0 name)
  list(GET columns 1 arguments)
  list(GET columns 2 message)
  total_report_regex_of("${message}" message)
  total_report_add_control(
    control/run-case/${name} 99 "SET-UP FAILURE: .*${message}" sh -c
    [[SCRATCH=$1 PROGRAM=$2 && eval "exec bash \"\$0\" $3"]]
    ${CMAKE_CURRENT_LIST_DIR}/../blackbox/run-case.sh ${scratch}/call-${name}
    ${start} "${arguments}")
endforeach()

# The cases' table refuses a row that is no case, naming it: in CMake's
# error, whose lines break at any blank.
string(REPLACE " " "[ \n]+" malformed "a line that is not NAME EXPECT")
total_report_add_control(
  control/cases_table_malformed 1 "${malformed}.*Output_Closed"
  ${CMAKE_COMMAND} -DCASES=${CMAKE_CURRENT_LIST_DIR}/malformed-cases -P
  ${CMAKE_CURRENT_LIST_DIR}/../cmake/cases.cmake)
# And so does the needs' table.
string(REPLACE " " "[ \n]+" malformed "a line that is not NAME PACKAGES WHAT")
total_report_add_control(
  control/needs_table_malformed 1 "${malformed}.*strace, python3"
  ${CMAKE_COMMAND} -DNEEDS=${CMAKE_CURRENT_LIST_DIR}/malformed-needs -P
  ${CMAKE_CURRENT_LIST_DIR}/../cmake/needs-table.cmake)

# A tool of the harness that fails before the program runs (failing-tools
# first on PATH) is a set-up failure, never the program's.
total_report_regex_of(
  "SET-UP FAILURE: NoArguments: the harness's tools did not start the program (status 125)"
  failing_tool)
total_report_add_control(
  control/run-case/failing_timeout 99
  "${failing_tool}.*timeout: fork system call failed" sh -c
  [[PATH=$0:$PATH exec "$@"]] ${CMAKE_CURRENT_LIST_DIR}/failing-tools
  ${run_case} --scratch
  ${scratch}/control-failing-timeout NoArguments ${start})

# A strace that is installed but may not trace: the write count skips, its
# reason on one line, naming no package (the line ends with the reason),
# on a case that needs nothing else.
total_report_regex_of(
  "SKIPPED: strace: strace cannot trace here: strace: test_ptrace_get_syscall_info: PTRACE_TRACEME: Operation not permitted strace: ptrace(PTRACE_TRACEME, ...): Operation not permitted"
  untraced)
total_report_add_control(
  control/run-case/refused_strace 77 "${untraced}\n" sh -c
  [[PATH=$0:$PATH TOTAL_REPORT_TEST_REQUIRE= exec "$@"]]
  ${CMAKE_CURRENT_LIST_DIR}/failing-tools ${run_case} --one-write --scratch
  ${scratch}/control-refused-strace OutputClosed ${start})

# A test skips for its platform only where tests/platform-skips rules it
# out there, and a case that it rules out skips: a rule that takes in a
# case of this platform (ReaderGone, run as a Windows program's) is a
# set-up failure, as is a case pinned as ruled out that no rule skips.
total_report_add_control(
  control/platform/unlisted_skip 99
  "SET-UP FAILURE: ReaderGone: platform: .*but tests/platform-skips does not rule this test out"
  ${run_case} --windows --scratch ${scratch}/control-unlisted-skip ReaderGone ${start})
total_report_add_control(
  control/platform/listed_case_that_runs 99
  "SET-UP FAILURE: NoArguments: tests/platform-skips rules this case out"
  sh -c [[TOTAL_REPORT_PLATFORM_SKIP=yes exec "$@"]] sh ${run_case}
  --scratch ${scratch}/control-listed-case NoArguments ${start})
