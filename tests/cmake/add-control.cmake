include(${CMAKE_CURRENT_LIST_DIR}/needs-table.cmake)
total_report_needs(${CMAKE_CURRENT_LIST_DIR}/../needs total_report_need_names)
list(JOIN total_report_need_names "|" total_report_need_names)

# total_report_add_control(NAME STATUS REGEX COMMAND...): a negative
# control, a test that runs a check on what it must fail. It passes only
# where the check exits with STATUS (1 for failed, 99 for a set-up failure)
# and its output matches REGEX (total_report_regex_of makes one of a
# text); it skips where the check skips for a need of ../needs that is
# absent, exiting 77, and not for its platform, nor where a check that
# could not set up shows a skip; it ends after 60 s. Labelled harness, as
# a test of the tests. With STATUS 77 the skip is what it checks: it
# passes only on that skip's message.
function(total_report_add_control name status regex)
  add_test(NAME ${name}
           COMMAND sh -c [["$@"; echo "exited with status [$?]"]] sh ${ARGN})
  set_tests_properties(
    ${name}
    PROPERTIES PASS_REGULAR_EXPRESSION "${regex}.*exited with status \\[${status}\\]"
               TIMEOUT 60 LABELS harness)
  if(NOT status EQUAL 77)
    set_tests_properties(
      ${name} PROPERTIES SKIP_REGULAR_EXPRESSION
                         "SKIPPED: (${total_report_need_names}): .*exited with status \\[77\\]")
  endif()
endfunction()

# total_report_regex_of(TEXT VARIABLE): a regular expression that matches
# TEXT.
function(total_report_regex_of text variable)
  string(REGEX REPLACE "([][.*+?^$()|{}\\])" "\\\\\\1" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
