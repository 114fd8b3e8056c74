# How this project's own targets are compiled: as C++20 without compiler
# extensions, hardened (hardening.cmake), plus the developer's strict
# warnings and sanitizers.
#
# The presets set the warnings, of the compiler and of the link (the
# driver's and the linker's own), and the sanitizers in these cache
# variables, and a user's or packager's build leaves them empty. They apply to this
# project's own targets only, never to GoogleTest or to a parent project,
# and each has its own variable so that they combine.

set(TOTAL_REPORT_WARNING_FLAGS
    ""
    CACHE STRING "Warning flags for this project's own targets (a list)")
set(TOTAL_REPORT_LINK_WARNING_FLAGS
    ""
    CACHE STRING "Link-time warning flags for this project's own targets (a list)")
set(TOTAL_REPORT_SANITIZERS
    ""
    CACHE STRING
          "Sanitizers for this project's own targets, as for -fsanitize=")

include(${CMAKE_CURRENT_LIST_DIR}/hardening.cmake)

function(total_report_apply_target_options target)
  set_target_properties(${target} PROPERTIES CXX_STANDARD 20
                                             CXX_STANDARD_REQUIRED ON
                                             CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE ${TOTAL_REPORT_HARDENING_COMPILE_OPTIONS}
                                           ${TOTAL_REPORT_WARNING_FLAGS})
  target_link_options(${target} PRIVATE ${TOTAL_REPORT_HARDENING_LINK_OPTIONS}
                                        ${TOTAL_REPORT_LINK_WARNING_FLAGS})
  if(TOTAL_REPORT_SANITIZERS)
    set(sanitize -fsanitize=${TOTAL_REPORT_SANITIZERS}
                 -fno-sanitize-recover=all)
    target_compile_options(${target} PRIVATE ${sanitize}
                                             -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE ${sanitize})
  endif()
endfunction()
