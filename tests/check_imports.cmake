# cmake -P script: PROGRAM, a Windows program, imports DLLs of Windows
# itself only (its C runtime included), so that it starts on any Windows
# without a C++ runtime installed beside it.
execute_process(
  COMMAND ${OBJDUMP} -p ${PROGRAM}
  OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "${PROGRAM} imports no DLL at all: is it a PE file?")
endif()
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll MATCHES "^(kernel32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\\.dll$")
    message(FATAL_ERROR "${PROGRAM} imports ${dll}, which Windows lacks")
  endif()
  message(STATUS "imports ${dll}")
endforeach()
