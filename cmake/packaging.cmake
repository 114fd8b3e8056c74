# `cpack` in the build tree makes total-report-<version>-<system>.tar.gz,
# a portable archive of the whole install: in the default build, the static
# PIE that runs on any Linux of its architecture. Debian packages are made
# from debian/ by dpkg-buildpackage instead.
#
# The archive is reproducible: its entries take their times from
# SOURCE_DATE_EPOCH when it is set, and their modes are the install
# rules' own, whatever the umask (cmake/archive.cmake). Its pkg-config file takes the prefix from
# where it lies, so the archive can be unpacked anywhere.

set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME total-report)
set(CPACK_GENERATOR TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_CUSTOM_INSTALL_VARIABLES TOTAL_REPORT_PC_RELOCATABLE=ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/archive.cmake)

include(CPack)
