# Strict warnings and sanitizers, for developers and CI: the presets set
# these cache variables, and a user's or packager's build leaves them empty.
# They apply to this project's own targets only, never to GoogleTest or to
# a parent project, and each has its own variable so that they combine.

set(TOTAL_REPORT_WARNING_FLAGS
    ""
    CACHE STRING "Warning flags for this project's own targets (a list)")
set(TOTAL_REPORT_SANITIZERS
    ""
    CACHE STRING
          "Sanitizers for this project's own targets, as for -fsanitize=")

function(total_report_add_developer_flags target)
  target_compile_options(${target} PRIVATE ${TOTAL_REPORT_WARNING_FLAGS})
  if(TOTAL_REPORT_SANITIZERS)
    set(sanitize -fsanitize=${TOTAL_REPORT_SANITIZERS}
                 -fno-sanitize-recover=all)
    target_compile_options(${target} PRIVATE ${sanitize}
                                             -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE ${sanitize})
  endif()
endfunction()
