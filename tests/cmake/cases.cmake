# total_report_cases(FILE VARIABLE): the cases of the black-box table FILE
# (tests/blackbox/cases), each NAME|EXPECT, in VARIABLE. Every line but a
# comment or a blank one is a case: one that is not NAME EXPECT..., or
# whose name another has, stops with its line and why.
#
# As a script (cmake -DCASES=FILE -P cases.cmake), it reads FILE so.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

function(total_report_cases file variable)
  file(STRINGS ${file} rows REGEX "^[^#]")
  set(cases "")
  set(names "")
  foreach(row IN LISTS rows)
    if(row MATCHES "^[ \t]*$")
      continue()
    endif()
    if(NOT row MATCHES "^([A-Z][A-Za-z0-9]*) +([^ ]+)( .*)?$")
      message(FATAL_ERROR "${file}: a line that is not NAME EXPECT "
                          "[SETUP...] [-- ARGUMENT...], NAME a letter, then "
                          "letters and digits: ${row}")
    endif()
    if(CMAKE_MATCH_1 IN_LIST names)
      message(FATAL_ERROR "${file}: a second case named ${CMAKE_MATCH_1}: ${row}")
    endif()
    list(APPEND names ${CMAKE_MATCH_1})
    list(APPEND cases "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}")
  endforeach()
  if(NOT cases)
    message(FATAL_ERROR "${file} holds no case")
  endif()
  set(${variable} "${cases}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  total_report_cases(${CASES} cases)
  list(LENGTH cases count)
  message("${CASES}: ${count} cases")
endif()
