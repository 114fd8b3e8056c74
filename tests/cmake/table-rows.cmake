# total_report_table_rows(FILE VARIABLE PATTERN WHAT): the rows of the
# table FILE, a list in VARIABLE: each line but a comment (#) or a blank
# one, as it stands. A row that PATTERN does not match (WHAT says what a
# row is), whose first group another row's matched too, or that holds a
# semicolon, which would part a CMake list, stops the configure, naming
# the row and why; so does a table without a row.
function(total_report_table_rows file variable pattern what)
  # One path a file, whatever way it was reached: the build's tools take
  # two for two files.
  cmake_path(SET file NORMALIZE "${file}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "\n" ";" rows "${text}")
  list(FILTER rows EXCLUDE REGEX "^#|^[ \t]*$")
  set(keys "")
  foreach(row IN LISTS rows)
    if(row MATCHES "<semicolon>")
      string(REPLACE "<semicolon>" ";" row "${row}")
      message(FATAL_ERROR "${file}: a row with a semicolon, which a table "
                          "cannot hold: ${row}")
    endif()
    if(NOT row MATCHES "${pattern}")
      message(FATAL_ERROR "${file}: a line that is not ${what}: ${row}")
    endif()
    if(CMAKE_MATCH_1 IN_LIST keys)
      message(FATAL_ERROR "${file}: a second row of ${CMAKE_MATCH_1}: ${row}")
    endif()
    list(APPEND keys "${CMAKE_MATCH_1}")
  endforeach()
  if(NOT rows)
    message(FATAL_ERROR "${file} holds no row")
  endif()
  set(${variable} "${rows}" PARENT_SCOPE)
endfunction()
