# What `cmake --install` puts where. Two components: total_report_runtime
# (the program, its man page and a shared library) and
# total_report_development (the header, the static library or the .so link,
# and the CMake and pkg-config files).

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
          COMPONENT total_report_runtime
          NAMELINK_COMPONENT total_report_development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT total_report_runtime
  FILE_SET HEADERS COMPONENT total_report_development)
install(TARGETS total-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
                                     COMPONENT total_report_runtime)

configure_file(man/total-report.1.in ${PROJECT_BINARY_DIR}/total-report.1
               @ONLY)
install(
  FILES ${PROJECT_BINARY_DIR}/total-report.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT total_report_runtime)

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

# The pkg-config file, for Make and Meson users. Its prefix is the one that
# the tree is installed to, which `cmake --install --prefix` or CPack may
# choose after configuring; so the file is finished at install time.
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(TOTAL_REPORT_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(TOTAL_REPORT_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(TOTAL_REPORT_PC_PREFIX "@CMAKE_INSTALL_PREFIX@")
configure_file(cmake/total_report.pc.in
               ${PROJECT_BINARY_DIR}/total_report.pc.in @ONLY)
install(
  CODE "configure_file(\"${PROJECT_BINARY_DIR}/total_report.pc.in\"
                 \"${PROJECT_BINARY_DIR}/total_report.pc\" @ONLY)"
  COMPONENT total_report_development)
install(
  FILES ${PROJECT_BINARY_DIR}/total_report.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT total_report_development)
