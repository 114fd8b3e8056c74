# `cpack` in the build tree makes a .tar.gz of the whole install and the
# Debian packages:
#   total-report         the program and its man page;
#   libtotal-report1     the shared library, in a shared build (Policy 8.1);
#   libtotal-report-dev  the header, the library or its link, and the CMake
#                        and pkg-config files.
# The files that Debian wants in each package are added by
# cmake/debian-package-files.cmake.

set(TOTAL_REPORT_PACKAGE_MAINTAINER
    "total-report developers <total-report@example.org>"
    CACHE STRING "Maintainer named in the Debian packages (\"Name <email>\")")

# Values reach CPack as written here, quotes and backslashes included.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME total-report)
set(CPACK_PACKAGE_VENDOR "The total-report developers")
set(CPACK_PACKAGE_CONTACT "${TOTAL_REPORT_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL total_report_runtime total_report_development)
if(BUILD_SHARED_LIBS)
  list(APPEND CPACK_COMPONENTS_ALL total_report_library)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOTAL_REPORT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE total-report)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(library_package libtotal-report${PROJECT_VERSION_MAJOR})
set(same_version "(= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_TOTAL_REPORT_RUNTIME_PACKAGE_NAME total-report)
set(CPACK_DEBIAN_TOTAL_REPORT_RUNTIME_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOTAL_REPORT_RUNTIME_DESCRIPTION
    "write the total of three fixed quantities
total-report adds the quantities 10, 15 and 25 and writes the line
\"Total = 50\" to standard output. It reads no input and ignores its
arguments and environment. When the line cannot be written, it says why on
standard error and exits with status 1, so that scripts can rely on its
exit status.")

set(CPACK_DEBIAN_TOTAL_REPORT_LIBRARY_PACKAGE_NAME ${library_package})
set(CPACK_DEBIAN_TOTAL_REPORT_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_TOTAL_REPORT_LIBRARY_DESCRIPTION
    "C++ library that sums three integers exactly
This library provides total_report::sum_of_three, which adds three 32-bit
integers exactly, whatever their order, and saturates a total that leaves
the 32-bit range instead of overflowing. It is the summing library of
total-report.
.
This package holds the shared library.")

set(CPACK_DEBIAN_TOTAL_REPORT_DEVELOPMENT_PACKAGE_NAME libtotal-report-dev)
set(CPACK_DEBIAN_TOTAL_REPORT_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_TOTAL_REPORT_DEVELOPMENT_DESCRIPTION
    "C++ library that sums three integers exactly - development files
This library provides total_report::sum_of_three, which adds three 32-bit
integers exactly, whatever their order, and saturates a total that leaves
the 32-bit range instead of overflowing. It is the summing library of
total-report.
.
This package holds the header, the library to link and the files with
which CMake (find_package(total_report)) and pkg-config (total_report)
find them.")

# dpkg-shlibdeps fills in the libraries that a dynamic build needs; a static
# PIE needs none.
find_program(TOTAL_REPORT_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(TOTAL_REPORT_DPKG_SHLIBDEPS)
if(TOTAL_REPORT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
if(BUILD_SHARED_LIBS)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_TOTAL_REPORT_RUNTIME_PACKAGE_DEPENDS
      "${library_package} ${same_version}")
  set(CPACK_DEBIAN_TOTAL_REPORT_DEVELOPMENT_PACKAGE_DEPENDS
      "${library_package} ${same_version}")
  # dpkg-shlibdeps runs in each package's staging directory, and finds the
  # library, which has no shlibs file on this machine yet, in its sibling's.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
      ../total_report_library/usr/${CMAKE_INSTALL_LIBDIR})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/debian-package-files.cmake)
include(CPack)
