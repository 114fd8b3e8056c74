# Read by cpack as it starts (CPACK_PROJECT_CONFIG_FILE), once the
# archive's name is known. The archive holds its top directory as an entry
# of its own, total-report-<version>-<system>/, rather than only as the
# start of its other entries' names: tar gives a directory that no entry
# names the unpacker's umask, so under umask 077 another user could not
# enter it. cpack makes that directory before the install, with the umask,
# so archive-directory-modes.cmake gives it its mode after the install.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX "/${CPACK_PACKAGE_FILE_NAME}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/archive-directory-modes.cmake")
