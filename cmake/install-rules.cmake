# What `cmake --install` puts where, in three components:
#   total_report_runtime      the program and its man page;
#   total_report_library      the shared library, in a shared build;
#   total_report_development  the header, the static library or the shared
#                             one's link, and the CMake and pkg-config files.

set(TOTAL_REPORT_INSTALL_CMAKEDIR
    "${CMAKE_INSTALL_LIBDIR}/cmake/total_report"
    CACHE STRING "Where the CMake package of total_report is installed")
mark_as_advanced(TOTAL_REPORT_INSTALL_CMAKEDIR)

# Each directory that an install makes is 0755, as `install -d` makes it,
# whatever the installer's umask (cmake/install-directory-modes.cmake), so
# that every user can run the program and find the library; install()
# itself gives files 0644 and programs 0755. It runs for every component,
# before the rules and after them, and names each directory installed into.
set(dirs ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1
         ${CMAKE_INSTALL_LIBDIR} ${TOTAL_REPORT_INSTALL_CMAKEDIR}
         ${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_INCLUDEDIR}/total_report)
set(directory_modes ${CMAKE_CURRENT_LIST_DIR}/install-directory-modes.cmake)
install(
  CODE "set(TOTAL_REPORT_INSTALL_DIRECTORIES [==[${dirs}]==])
set(TOTAL_REPORT_DIRECTORIES_STEP before)
include([==[${directory_modes}]==])"
  ALL_COMPONENTS)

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

  # Installed as it is, under one name on every host: compressing it is a
  # packager's job (dh_compress).
  configure_file(man/total-report.1.in ${PROJECT_BINARY_DIR}/total-report.1
                 @ONLY)
  install(
    FILES ${PROJECT_BINARY_DIR}/total-report.1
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

# The pkg-config file, for Make and Meson users. It names the prefix that
# it is installed under, so that pkg-config finds the library wherever it
# was installed, and recognises the system's directories and leaves them off
# a consumer's command line. That prefix is known only at install time
# (`cmake --install --prefix`), so cmake/write-pkg-config-file.cmake writes
# the file then, with the values known now.
set(pc_file ${PROJECT_BINARY_DIR}/pkgconfig/total_report.pc)
set(pc_inputs "")
foreach(variable IN ITEMS PROJECT_VERSION TOTAL_REPORT_PC_CFLAGS
                          CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
  string(APPEND pc_inputs "set(${variable} [==[${${variable}}]==])\n")
endforeach()
install(
  CODE "${pc_inputs}
set(TOTAL_REPORT_PC_TEMPLATE [==[${CMAKE_CURRENT_LIST_DIR}/total_report.pc.in]==])
set(TOTAL_REPORT_PC_FILE [==[${pc_file}]==])
include([==[${CMAKE_CURRENT_LIST_DIR}/write-pkg-config-file.cmake]==])"
  COMPONENT total_report_development)
install(
  FILES ${pc_file}
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT total_report_development)

# Last of the rules: the new directories' modes.
install(
  CODE "set(TOTAL_REPORT_DIRECTORIES_STEP after)
include([==[${directory_modes}]==])"
  ALL_COMPONENTS)
