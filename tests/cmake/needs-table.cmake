# total_report_check_needs(FILE): stops the configure at a row of the
# needs' table FILE (tests/needs) that is not NAME PACKAGES WHAT, NAME in
# lower case and PACKAGES "-" or Debian packages parted by commas, or
# whose name another row has, naming the row and why. The table's readers
# (tests/needs.sh and the checks) take it as well-formed.
#
# As a script (cmake -DNEEDS=FILE -P needs-table.cmake), it checks FILE so.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

function(total_report_check_needs file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  # A line each; a semicolon, which WHAT may hold, would part a CMake
  # list.
  file(READ ${file} text)
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" rows "${text}")
  list(FILTER rows EXCLUDE REGEX "^#|^[ \t]*$")
  set(names "")
  foreach(row IN LISTS rows)
    if(NOT row MATCHES "^([a-z][a-z0-9_]*) +(-|[a-z0-9][a-z0-9+.-]+(,[a-z0-9][a-z0-9+.-]+)*) +[^ ]")
      message(FATAL_ERROR "${file}: a line that is not NAME PACKAGES WHAT, "
                          "NAME in lower case, PACKAGES - or Debian packages "
                          "parted by commas: ${row}")
    endif()
    if(CMAKE_MATCH_1 IN_LIST names)
      message(FATAL_ERROR "${file}: a second need named ${CMAKE_MATCH_1}: ${row}")
    endif()
    list(APPEND names ${CMAKE_MATCH_1})
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "${file} holds no need")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  total_report_check_needs(${NEEDS})
  message("${NEEDS}: well-formed")
endif()
