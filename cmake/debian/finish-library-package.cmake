# CPack post-build script: finishes a Debian package that ships a shared
# library (the one with a shlibs file), and rebuilds it.
#   - CPack calls ldconfig from a postinst and a postrm; Debian has used the
#     ldconfig trigger instead since glibc 2.25, so the trigger replaces
#     them.
#   - A symbols file lists what the library exports, so that dpkg-shlibdeps
#     can give a program the least version that it needs.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(dpkg_deb dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND "${dpkg_deb}" --raw-extract "${package}" "${tree}"
                          COMMAND_ERROR_IS_FATAL ANY)
  set(control "${tree}/DEBIAN")
  if(NOT EXISTS "${control}/shlibs")
    file(REMOVE_RECURSE "${tree}")
    continue()
  endif()

  file(REMOVE "${control}/postinst" "${control}/postrm")
  file(WRITE "${control}/triggers" "activate-noawait ldconfig\n")

  # shlibs holds "<name> <soversion> <package> (= <version>)" per library.
  file(STRINGS "${control}/shlibs" shlibs)
  set(symbols "")
  foreach(entry IN LISTS shlibs)
    if(NOT entry MATCHES "^([^ ]+) ([^ ]+) ([^ ]+) \\(= ([^)]+)\\)$")
      message(FATAL_ERROR "unexpected shlibs entry in ${package}: ${entry}")
    endif()
    set(soname "${CMAKE_MATCH_1}.so.${CMAKE_MATCH_2}")
    set(owner "${CMAKE_MATCH_3}")
    set(version "${CMAKE_MATCH_4}")
    file(GLOB_RECURSE library "${tree}/*/${soname}")
    execute_process(
      COMMAND "${CPACK_TOTAL_REPORT_NM}" -D --defined-only ${library}
      OUTPUT_VARIABLE exported COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND symbols "${soname} ${owner} #MINVER#\n"
           "* Build-Depends-Package: ${CPACK_TOTAL_REPORT_DEV_PACKAGE}\n")
    string(REGEX MATCHALL "[^\n]+" exported "${exported}")
    foreach(line IN LISTS exported)
      string(REGEX REPLACE "^.* " "" symbol "${line}")
      string(APPEND symbols " ${symbol}@Base ${version}\n")
    endforeach()
  endforeach()
  file(WRITE "${control}/symbols" "${symbols}")

  execute_process(
    COMMAND "${dpkg_deb}" --root-owner-group --build "${tree}" "${package}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
