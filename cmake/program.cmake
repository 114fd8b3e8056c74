# The total-report program: linked against the library as a PIE, and as a
# static PIE where that runs (cmake/static-pie.cmake), for fast start-up.

# Without this check, POSITION_INDEPENDENT_CODE compiles with -fPIE but
# never links with -pie.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
  message(STATUS "This toolchain cannot link a PIE: total-report is not one")
endif()

add_executable(total-report src/main.cpp)
target_link_libraries(total-report PRIVATE total_report)
# A build-tree run-time path relative to $ORIGIN is the same in every build
# directory, so the installed program, from which the install strips it,
# has the same bytes wherever it was built.
set_target_properties(total-report PROPERTIES POSITION_INDEPENDENT_CODE ON
                                              BUILD_RPATH_USE_ORIGIN ON)
total_report_apply_target_options(total-report)

# Installed anywhere, a program linked to the shared library finds it
# installed beside it; in a directory that the loader searches anyway, it
# needs no path of its own.
if(CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
  set(TOTAL_REPORT_LIBDIR_SEARCHED ON)
else()
  set(TOTAL_REPORT_LIBDIR_SEARCHED OFF)
endif()
if(BUILD_SHARED_LIBS AND NOT TOTAL_REPORT_LIBDIR_SEARCHED)
  file(RELATIVE_PATH lib_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_FULL_LIBDIR})
  if(APPLE)
    set(origin @loader_path)
  else()
    set(origin $ORIGIN)
  endif()
  set_target_properties(total-report PROPERTIES INSTALL_RPATH
                                                "${origin}/${lib_from_bin}")
endif()

if(TOTAL_REPORT_STATIC)
  include(${CMAKE_CURRENT_LIST_DIR}/static-pie.cmake)
  total_report_link_static_pie(total-report)
endif()
