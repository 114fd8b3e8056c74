# total_report_give_tests_timeouts(SECONDS): each test of this directory
# that has no TIMEOUT of its own gets SECONDS, so that a test that hangs
# fails, and says so, rather than holding up the run for ever.
function(total_report_give_tests_timeouts seconds)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${seconds})
    endif()
  endforeach()
endfunction()
