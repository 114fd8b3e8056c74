# Run at install time, by `cmake --install` and by cpack (install-rules.cmake
# hands it the configured values): writes TOTAL_REPORT_PC_FILE from
# TOTAL_REPORT_PC_TEMPLATE for the prefix of this install, which is
# CMAKE_INSTALL_PREFIX, never with DESTDIR, which only stages the files.
# In cpack's archive, which may be unpacked anywhere, the prefix is where the
# file lies (TOTAL_REPORT_PC_RELOCATABLE, set in packaging.cmake).
#
# It runs in the scope of the install script: block() keeps its variables.

block()

# pkgconf reads a value as a shell reads words: blanks split it, and quotes
# and backslashes are read, so each of those is escaped in a path, as
# pkgconf's own test files write a prefix with spaces ("/test\ with\ spaces");
# so is "#", which starts a comment. A line break ends the value, and "${"
# starts a variable, which pkgconf 1.8 cannot escape: a path with either
# fails the install rather than give a file that points elsewhere.
function(total_report_pc_escape out path)
  if(path MATCHES "[\r\n]" OR path MATCHES "\\$\\{")
    message(FATAL_ERROR "A pkg-config file cannot name the path \"${path}\": "
                        "it holds a line break or \"\${\"")
  endif()
  string(REGEX REPLACE "([ \t\\\\\"'#])" "\\\\\\1" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

if(TOTAL_REPORT_PC_RELOCATABLE)
  cmake_path(RELATIVE_PATH CMAKE_INSTALL_PREFIX BASE_DIRECTORY
             "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig" OUTPUT_VARIABLE up)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(TOTAL_REPORT_PC_PREFIX "\${pcfiledir}/${up}")
else()
  # A relative prefix is taken from the working directory, as the install
  # itself takes it; a trailing slash would double each slash after it.
  cmake_path(
    ABSOLUTE_PATH CMAKE_INSTALL_PREFIX BASE_DIRECTORY
    "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE OUTPUT_VARIABLE prefix)
  string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
  total_report_pc_escape(TOTAL_REPORT_PC_PREFIX "${prefix}")
endif()
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  total_report_pc_escape(path "${CMAKE_INSTALL_${dir}}")
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(TOTAL_REPORT_PC_${dir} "${path}")
  else()
    set(TOTAL_REPORT_PC_${dir} "\${prefix}/${path}")
  endif()
endforeach()
configure_file(${TOTAL_REPORT_PC_TEMPLATE} ${TOTAL_REPORT_PC_FILE} @ONLY)
endblock()
