# cmake -P script: configures the program as the project links it
# (program/) with a compiler driver that lacks what a static PIE needs
# (cxx-lacking.sh), once for each thing it can lack, and checks that the
# build falls back to a dynamic program with a warning that names that
# cause.
#
# Input variables: WORK_DIR, CXX (the real driver), GENERATOR.

set(driver ${CMAKE_CURRENT_LIST_DIR}/cxx-lacking.sh)
foreach(
  case IN
  ITEMS "rcrt1.o|the C library has no static-PIE start-up file, rcrt1.o"
        "static|it needs the C and C++ static libraries")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 lacking)
  list(GET case 1 cause)
  set(build ${WORK_DIR}/lacking-${lacking})
  file(REMOVE_RECURSE ${build})
  execute_process(
    COMMAND
      ${CMAKE_COMMAND} -E env TOTAL_REPORT_LACKING=${lacking}
      TOTAL_REPORT_REAL_CXX=${CXX} ${CMAKE_COMMAND} -S
      ${CMAKE_CURRENT_LIST_DIR}/program -B
      ${build} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${driver}
      -DCMAKE_BUILD_TYPE=Release
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
  file(REMOVE_RECURSE ${build})
  string(REGEX REPLACE "[ \n]+" " " warning "${errors}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "lacking ${lacking}: the configure failed:\n"
                        "${output}${errors}")
  endif()
  string(FIND "${warning}" "(${cause}), so total-report is linked dynamically"
              at)
  if(at EQUAL -1)
    message(FATAL_ERROR "lacking ${lacking}: no warning that names the "
                        "cause \"${cause}\":\n${errors}")
  endif()
  message(STATUS "lacking ${lacking}: linked dynamically, because ${cause}")
endforeach()
