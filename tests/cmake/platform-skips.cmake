include(${CMAKE_CURRENT_LIST_DIR}/table-rows.cmake)

# total_report_platforms(WINDOWS EMULATOR VARIABLE): the platforms of
# ../platform-skips that a build is for, a list in VARIABLE (WINDOWS,
# whether the program is a Windows one; EMULATOR, what starts it, if
# anything).
function(total_report_platforms windows emulator variable)
  if(windows)
    set(platforms windows)
  else()
    set(platforms posix)
  endif()
  if(emulator)
    list(APPEND platforms emulated)
  endif()
  if(CMAKE_BINARY_DIR MATCHES "[^ -~]")
    list(APPEND platforms non-ascii-build)
  endif()
  set(${variable} "${platforms}" PARENT_SCOPE)
endfunction()

# total_report_pin_platform_skips(WINDOWS EMULATOR): pins each test of this
# directory to what ../platform-skips says of a build for its platforms
# (WINDOWS, whether the program is a Windows one; EMULATOR, what starts
# it, if anything): TOTAL_REPORT_PLATFORM_SKIP=yes in the environment of
# a test that the platform rules out, no in every other's, which
# ../needs.sh's skip platform and run-case.sh hold the test to. A row
# that names no platform, or no test, stops the configure.
function(total_report_pin_platform_skips windows emulator)
  cmake_path(SET table NORMALIZE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../platform-skips)
  total_report_platforms("${windows}" "${emulator}" platforms)
  total_report_table_rows(
    ${table} rows "^((posix|windows|emulated|non-ascii-build) +[^ ]+)$"
    "PLATFORM TEST, PLATFORM one of the header's")
  set(ruled_out "")
  foreach(row IN LISTS rows)
    string(REGEX MATCH "^([^ ]+) +([^ ]+)$" _ "${row}")
    if(CMAKE_MATCH_1 IN_LIST platforms)
      list(APPEND ruled_out ${CMAKE_MATCH_2})
    endif()
  endforeach()
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    set(pin no)
    if(test IN_LIST ruled_out)
      set(pin yes)
    endif()
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                                              TOTAL_REPORT_PLATFORM_SKIP=${pin})
  endforeach()
endfunction()
