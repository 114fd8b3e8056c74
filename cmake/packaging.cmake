# cpack in the build tree makes a .tar.gz of the whole install and two Debian
# packages: total-report (the program and its man page) and
# libtotal-report-dev (the header, the library and its CMake package).

set(TOTAL_REPORT_PACKAGE_MAINTAINER
    "total-report developers <total-report@localhost>"
    CACHE STRING "Maintainer named in the Debian package (\"Name <email>\")")

# Values reach CPack as written here, quotes and backslashes included.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME total-report)
set(CPACK_PACKAGE_VENDOR "The total-report project")
set(CPACK_PACKAGE_CONTACT "${TOTAL_REPORT_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL total_report_runtime total_report_development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOTAL_REPORT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOTAL_REPORT_RUNTIME_PACKAGE_NAME total-report)
set(CPACK_DEBIAN_TOTAL_REPORT_RUNTIME_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOTAL_REPORT_DEVELOPMENT_PACKAGE_NAME libtotal-report-dev)
set(CPACK_DEBIAN_TOTAL_REPORT_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_TOTAL_REPORT_RUNTIME_DESCRIPTION
    "Program that writes the total of three fixed quantities.
total-report adds the quantities 10, 15 and 25 and writes the line
\"Total = 50\" to standard output. It reads no input and ignores its
arguments; when the line cannot be written it says why on standard error
and exits with status 1.")
set(CPACK_COMPONENT_TOTAL_REPORT_DEVELOPMENT_DESCRIPTION
    "C++ summing library of total-report, with its header and CMake package")
# dpkg-shlibdeps fills in the libraries a dynamic build needs; a static PIE
# needs none.
find_program(TOTAL_REPORT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TOTAL_REPORT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
