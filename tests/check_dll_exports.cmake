# cmake -P script: builds this project's library as a DLL with TOOLCHAIN,
# in WORK_DIR, and checks that the DLL exports exactly the functions that
# its header marks for export. GCC's mingw exports every function of a DLL
# that marks none; the Debug build makes that show, since it emits the
# standard library's inline functions (std::clamp) out of line.
#
# What the library exports is the ELF library's list in the ABI baseline
# (BASELINE): the same mangled names, since mingw's g++ mangles as Linux's.
file(STRINGS ${BASELINE} expected REGEX "<elf-symbol name='")
list(TRANSFORM expected REPLACE "^.*<elf-symbol name='([^']+)'.*$" "\\1")
list(SORT expected)
if(NOT expected)
  message(FATAL_ERROR "${BASELINE} lists no symbol")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G ${GENERATOR}
          --toolchain ${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Debug
          -DBUILD_SHARED_LIBS=ON
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} --target
                        total_report OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(GLOB dll ${WORK_DIR}/*.dll)
if(NOT dll)
  message(FATAL_ERROR "the shared build made no DLL in ${WORK_DIR}")
endif()
execute_process(
  COMMAND ${OBJDUMP} -p ${dll}
  OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
# The export table's names follow its "[Ordinal/Name Pointer] Table" line,
# one "[   n] name" line each.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(([ \t]+\\[ *[0-9]+\\] [^\n]+\n)*)"
             _ "${headers}")
string(REGEX MATCHALL "\\] [^\n]+" exports "${CMAKE_MATCH_1}")
list(TRANSFORM exports REPLACE "^\\] " "")
list(SORT exports)
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "${dll} exports [${exports}]; wanted [${expected}]")
endif()
message(STATUS "${dll} exports ${exports}")
