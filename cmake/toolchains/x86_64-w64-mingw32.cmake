# Cross build for 64-bit Windows with Debian's mingw-w64; the tests run
# under wine.
#
# The posix thread model has std::thread and std::mutex, which GoogleTest
# needs; the C++ runtime and winpthread are linked in statically, so that
# the .exe imports only Windows' own DLLs.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run under wine, in a prefix of the build tree's own, with wine's
# own messages silenced so that they are not taken for the program's.
# wineserver's directory goes in the build tree too (TMPDIR), and
# winemenubuilder, which writes menus and file types into the user's home,
# is not run: nothing of the tests is left outside the build tree.
# Debian's wine64 keeps its loader off PATH. wine reads the Unix paths
# that it is given, the program's among them, in the locale's character
# set, so the locale is UTF-8's, for paths with letters beyond ASCII,
# whatever environment a test gives the program.
# env(1), not `cmake -E env`: a program started with standard output
# closed must not find some file of the launcher's open on descriptor 1.
find_program(TOTAL_REPORT_WINE64 NAMES wine64 wine PATHS /usr/lib/wine)
find_program(TOTAL_REPORT_WINESERVER NAMES wineserver64 wineserver
                                           PATHS /usr/lib/wine)
find_program(TOTAL_REPORT_ENV env)
set(TOTAL_REPORT_WINE_ENV
    WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix TMPDIR=${CMAKE_BINARY_DIR}
    WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d LC_ALL=C.UTF-8)
if(TOTAL_REPORT_WINE64 AND NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOTAL_REPORT_ENV}
                                    ${TOTAL_REPORT_WINE_ENV} ${TOTAL_REPORT_WINE64})
endif()
