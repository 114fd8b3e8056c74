# total_report_pin_platform_skips(WINDOWS EMULATOR): pins each test of this
# directory to what ../platform-skips says of a build for its platforms
# (WINDOWS, whether the program is a Windows one; EMULATOR, what starts
# it, if anything): TOTAL_REPORT_PLATFORM_SKIP=yes in the environment of
# a test that the platform rules out, no in every other's, which
# ../needs.sh's skip platform and run-case.sh hold the test to. A row
# that names no platform, or no test, stops the configure.
function(total_report_pin_platform_skips windows emulator)
  cmake_path(SET table NORMALIZE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../platform-skips)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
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
  file(STRINGS ${table} rows REGEX "^[^#]")
  set(ruled_out "")
  foreach(row IN LISTS rows)
    if(row MATCHES "^[ \t]*$")
      continue()
    endif()
    if(NOT row MATCHES "^(posix|windows|emulated|non-ascii-build) +([^ ]+)$")
      message(FATAL_ERROR "${table}: a line that is not PLATFORM TEST, "
                          "PLATFORM one of the header's: ${row}")
    endif()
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
