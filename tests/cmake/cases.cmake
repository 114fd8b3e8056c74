# total_report_cases(FILE VARIABLE): the cases of the black-box table FILE
# (tests/blackbox/cases), each NAME|EXPECT, in VARIABLE. Every line but a
# comment or a blank one is a case: one that is not NAME EXPECT..., or
# whose name another has, stops with its line and why.
#
# As a script (cmake -DCASES=FILE -P cases.cmake), it reads FILE so.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/table-rows.cmake)

function(total_report_cases file variable)
  total_report_table_rows(
    ${file} rows "^([A-Z][A-Za-z0-9]*) +([^ ]+)( .*)?$"
    "NAME EXPECT [SETUP...] [-- ARGUMENT...], NAME a letter, then letters and digits")
  set(cases "")
  foreach(row IN LISTS rows)
    string(REGEX MATCH "^([^ ]+) +([^ ]+)" _ "${row}")
    list(APPEND cases "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}")
  endforeach()
  set(${variable} "${cases}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  total_report_cases(${CASES} cases)
  list(LENGTH cases count)
  message("${CASES}: ${count} cases")
endif()
