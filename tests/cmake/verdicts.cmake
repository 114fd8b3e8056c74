# The verdicts of the tests' cmake -P scripts, as ../needs.sh gives the
# shell scripts': a line "FAILED: WHY" or "SET-UP FAILURE: WHY" from the
# line's start, where ../skip-reasons.sh reads a set-up failure's, then the
# end: status 1, or 99 for a set-up failure where CMake can exit so
# (cmake_language(EXIT), CMake 3.29); before that it exits 1, its line
# alone telling the two apart.
function(total_report_failed why)
  message("FAILED: ${why}")
  total_report_end(1)
endfunction()

function(total_report_setup_failure why)
  message("SET-UP FAILURE: ${why}")
  total_report_end(99)
endfunction()

# total_report_end(STATUS): ends the script with STATUS, where CMake can.
function(total_report_end status)
  if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.29)
    cmake_language(EXIT ${status})
  endif()
  message(FATAL_ERROR "(the verdict is the line above)")
endfunction()
