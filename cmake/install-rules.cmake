# What `cmake --install` puts where, in three components:
#   total_report_runtime      the program and its man page;
#   total_report_library      the shared library, in a shared build;
#   total_report_development  the header, the static library or the shared
#                             one's link, and the CMake and pkg-config files.

set(TOTAL_REPORT_INSTALL_CMAKEDIR
    "${CMAKE_INSTALL_LIBDIR}/cmake/total_report"
    CACHE STRING "Where the CMake package of total_report is installed")
mark_as_advanced(TOTAL_REPORT_INSTALL_CMAKEDIR)

install(
  TARGETS total_report
  EXPORT total_report-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          COMPONENT total_report_development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          COMPONENT total_report_library
          NAMELINK_COMPONENT total_report_development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT total_report_library
  FILE_SET HEADERS COMPONENT total_report_development
  # The header's directory once more, as a plain include directory of the
  # exported target: Meson's CMake method reads no FILE_SET.
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The program and its man page, where the program is built.
if(TARGET total-report)
  install(TARGETS total-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
                                       COMPONENT total_report_runtime)

  # The man page is installed compressed, as Debian Policy asks and man(1)
  # reads everywhere; without gzip, as it is.
  configure_file(man/total-report.1.in ${PROJECT_BINARY_DIR}/total-report.1
                 @ONLY)
  set(man_page ${PROJECT_BINARY_DIR}/total-report.1)
  find_program(TOTAL_REPORT_GZIP gzip)
  mark_as_advanced(TOTAL_REPORT_GZIP)
  if(TOTAL_REPORT_GZIP)
    # -n leaves out the name and time stamp, so the result is reproducible.
    execute_process(COMMAND ${TOTAL_REPORT_GZIP} -9nkf ${man_page}
                    COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND man_page .gz)
  endif()
  install(
    FILES ${man_page}
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT total_report_runtime)
endif()

# The CMake package: find_package(total_report CONFIG) gives
# total_report::total_report.
install(
  EXPORT total_report-targets
  NAMESPACE total_report::
  DESTINATION ${TOTAL_REPORT_INSTALL_CMAKEDIR}
  COMPONENT total_report_development)
include(CMakePackageConfigHelpers)
configure_package_config_file(
  cmake/total_report-config.cmake.in
  ${PROJECT_BINARY_DIR}/total_report-config.cmake
  INSTALL_DESTINATION ${TOTAL_REPORT_INSTALL_CMAKEDIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/total_report-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(
  FILES ${PROJECT_BINARY_DIR}/total_report-config.cmake
        ${PROJECT_BINARY_DIR}/total_report-config-version.cmake
  DESTINATION ${TOTAL_REPORT_INSTALL_CMAKEDIR}
  COMPONENT total_report_development)

# The pkg-config file, for Make and Meson users. It names the configured
# prefix, as every .pc file does, so that pkg-config recognises the system
# directories in it and leaves them off a consumer's command line. A tree
# installed or unpacked elsewhere is relocated the way pkg-config relocates
# any package: --define-variable=prefix=DIR.
set(TOTAL_REPORT_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(pc_libdir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(TOTAL_REPORT_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(TOTAL_REPORT_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(cmake/total_report.pc.in ${PROJECT_BINARY_DIR}/total_report.pc
               @ONLY)
install(
  FILES ${PROJECT_BINARY_DIR}/total_report.pc
  DESTINATION ${pc_libdir}
  COMPONENT total_report_development)
