# CPack pre-build script: tidies the staged files before they are packed.
#   - The compiler's .comment section (its name and version) is dropped from
#     every ELF file and archive, as Debian's own packages do.
#   - A run-time search path is dropped from the programs: in a package, the
#     library lies in a directory that the loader searches anyway.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 8 HEX)
  if(magic MATCHES "^7f454c46") # ELF
    set(elf ON)
  elseif(magic STREQUAL "213c617263683e0a") # !<arch>\n
    set(elf OFF)
  else()
    continue()
  endif()
  execute_process(
    COMMAND "${CPACK_TOTAL_REPORT_OBJCOPY}" --remove-section=.comment
            "${file}" COMMAND_ERROR_IS_FATAL ANY)
  if(elf AND file MATCHES "/bin/[^/]*$")
    file(RPATH_REMOVE FILE "${file}")
  endif()
endforeach()
