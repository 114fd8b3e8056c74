# The files that Debian wants in every binary package, in
# /usr/share/doc/<package>/: the copyright in the machine-readable format
# (DEP-5), built from LICENSE, and a native changelog built from the
# project's version and release date. They are installed only into the
# packages' components, not by a plain `cmake --install`.
#
# CPack then tidies what it staged and what it made; see cmake/debian/.

set(deb_dir ${PROJECT_BINARY_DIR}/debian)

# copyright: the licence text as a DEP-5 paragraph, each line indented by
# one blank and an empty line written as " .".
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
set(license_text "")
foreach(line IN LISTS license_lines)
  if(line STREQUAL "")
    string(APPEND license_text " .\n")
  else()
    string(APPEND license_text " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^ MIT License\n \\.\n" "" license_text "${license_text}")
file(
  WRITE ${deb_dir}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: total-report
Upstream-Contact: ${TOTAL_REPORT_PACKAGE_MAINTAINER}

Files: *
Copyright: 2026 The total-report developers
License: Expat
Comment: The MIT licence, which Debian calls Expat.

License: Expat
${license_text}")

# changelog.gz: one entry for this version, dated at its release, in the
# format of Debian Policy 4.4 (RFC 5322 date, day of the week included).
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _
             "${TOTAL_REPORT_RELEASE_DATE}")
if(NOT CMAKE_MATCH_0)
  message(FATAL_ERROR "TOTAL_REPORT_RELEASE_DATE must be YYYY-MM-DD")
endif()
math(EXPR year "${CMAKE_MATCH_1}")
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR day "${CMAKE_MATCH_3}")
# Sakamoto's method: 0 is Sunday.
set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
math(EXPR month_index "${month} - 1")
list(GET month_offsets ${month_index} month_offset)
set(weekday_year ${year})
if(month LESS 3)
  math(EXPR weekday_year "${year} - 1")
endif()
math(
  EXPR
  weekday
  "(${weekday_year} + ${weekday_year} / 4 - ${weekday_year} / 100 + ${weekday_year} / 400 + ${month_offset} + ${day}) % 7"
)
set(weekdays Sun Mon Tue Wed Thu Fri Sat)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET weekdays ${weekday} weekday_name)
list(GET months ${month_index} month_name)
if(day LESS 10)
  set(day 0${day})
endif()
file(
  WRITE ${deb_dir}/changelog
  "total-report (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${TOTAL_REPORT_PACKAGE_MAINTAINER}  ${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000
")
find_program(TOTAL_REPORT_GZIP gzip REQUIRED)
execute_process(COMMAND ${TOTAL_REPORT_GZIP} -9nkf ${deb_dir}/changelog
                COMMAND_ERROR_IS_FATAL ANY)

foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  install(
    FILES ${deb_dir}/copyright ${deb_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
    COMPONENT ${component}
    EXCLUDE_FROM_ALL)
endforeach()

# A static PIE is a position-independent ELF file, as a shared library is,
# so lintian takes it for one that forgot to link libc. It links no library
# at all: the override says so, with its reason, as Debian packages do.
if(TOTAL_REPORT_IS_STATIC_PIE)
  file(
    WRITE ${deb_dir}/total-report.lintian-overrides
    "# total-report is a static PIE, which links no shared library at all:
# it is an executable, not a shared library lacking libc.
total-report: shared-library-lacks-prerequisites [usr/bin/total-report]
")
  install(
    FILES ${deb_dir}/total-report.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME total-report
    COMPONENT total_report_runtime
    EXCLUDE_FROM_ALL)
endif()

# The shared library calls nothing in libc, or in any other library: it is
# arithmetic alone, so it rightly links none.
if(BUILD_SHARED_LIBS)
  set(library_package ${CPACK_DEBIAN_TOTAL_REPORT_LIBRARY_PACKAGE_NAME})
  file(
    WRITE ${deb_dir}/${library_package}.lintian-overrides
    "# libtotal_report calls no function of libc or of any other library,
# so it needs none and links none.
${library_package}: shared-library-lacks-prerequisites [usr/lib/*libtotal_report.so.*]
")
  install(
    FILES ${deb_dir}/${library_package}.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME ${library_package}
    COMPONENT total_report_library
    EXCLUDE_FROM_ALL)
endif()

# Run by CPack on what it staged, then on the packages it made.
find_program(TOTAL_REPORT_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy)
find_program(TOTAL_REPORT_NM NAMES ${CMAKE_NM} nm)
mark_as_advanced(TOTAL_REPORT_OBJCOPY TOTAL_REPORT_NM)
set(CPACK_TOTAL_REPORT_OBJCOPY "${TOTAL_REPORT_OBJCOPY}")
set(CPACK_TOTAL_REPORT_NM "${TOTAL_REPORT_NM}")
set(CPACK_TOTAL_REPORT_DEV_PACKAGE
    ${CPACK_DEBIAN_TOTAL_REPORT_DEVELOPMENT_PACKAGE_NAME})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/debian/cpack-config.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/tidy-staged.cmake)
set(CPACK_POST_BUILD_SCRIPTS
    ${CMAKE_CURRENT_LIST_DIR}/debian/finish-library-package.cmake)
