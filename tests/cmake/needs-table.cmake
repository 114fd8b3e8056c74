# total_report_needs(FILE VARIABLE): the names of the needs of the table
# FILE (tests/needs), a list in VARIABLE; stops the configure at a row
# that is not NAME PACKAGES WHAT, NAME in lower case and PACKAGES "-" or
# Debian packages parted by commas, or whose name another row has, naming
# the row and why. The table's readers (tests/needs.sh and the checks)
# take it as well-formed.
#
# As a script (cmake -DNEEDS=FILE -P needs-table.cmake), it checks FILE so.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/table-rows.cmake)

function(total_report_needs file variable)
  total_report_table_rows(
    ${file} rows
    "^([a-z][a-z0-9_]*) +(-|[a-z0-9][a-z0-9+.-]+(,[a-z0-9][a-z0-9+.-]+)*) +[^ ]"
    "NAME PACKAGES WHAT, NAME in lower case, PACKAGES - or Debian packages parted by commas")
  list(TRANSFORM rows REPLACE " .*" "")
  set(${variable} "${rows}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  total_report_needs(${NEEDS} needs)
  message("${NEEDS}: well-formed")
endif()
