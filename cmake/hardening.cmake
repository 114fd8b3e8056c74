# Hardening of this project's own targets, as the OpenSSF "Compiler Options
# Hardening Guide for C and C++" recommends for release builds:
#
#   _FORTIFY_SOURCE=3         checked string and memory calls, where the
#                             build optimises (glibc needs -O for it) and
#                             without sanitizers, which check those calls
#                             themselves;
#   the C++ library's         bounds checks in operator[], front(), ...:
#   assertions                _GLIBCXX_ASSERTIONS, or libc++'s own mode;
#   -fstack-protector-strong  canaries against stack buffer overflows;
#   -fstack-clash-protection  probes that keep the stack off the guard page;
#   -fcf-protection=full      CET on x86 (-mbranch-protection=standard, its
#                             kin, on 64-bit ARM);
#   -z relro -z now           relocations resolved at start, then read-only;
#   -z noexecstack            no executable stack.
#
# Each is probed, and used only where the toolchain takes it: a compile
# flag must compile and link a program without a warning, and so must a
# link flag. mingw-w64 gets neither the stack protector nor fortify: both
# need its libssp, whose canary set-up imports advapi32.dll, and the
# program imports kernel32.dll and msvcrt.dll alone. The flags are PRIVATE:
# they are off the exported target and the .pc file, since a consumer's
# flags are its own.
#
# The linker marks a program for CET (IBT and shadow stack) only when every
# object that it links is marked, and Debian 12's glibc start-up files and
# static libraries are not: there neither the static PIE nor the dynamic
# build carries the property (readelf -n), whatever is passed.

# Once per project: the subdirectories that include it again inherit the
# options worked out here.
include_guard(GLOBAL)

option(TOTAL_REPORT_HARDENING
       "Compile and link this project's targets with the OpenSSF-recommended hardening flags"
       ON)

include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

set(TOTAL_REPORT_HARDENING_COMPILE_OPTIONS "")
set(TOTAL_REPORT_HARDENING_LINK_OPTIONS "")

if(TOTAL_REPORT_HARDENING)
  set(CMAKE_REQUIRED_QUIET ON)

  # -Werror: a flag that the compiler takes with a warning (clang's "unused
  # argument" for another architecture's flag) does nothing here.
  set(CMAKE_REQUIRED_FLAGS -Werror)
  set(flags -fstack-clash-protection -fcf-protection=full
            -mbranch-protection=standard)
  if(NOT MINGW)
    list(PREPEND flags -fstack-protector-strong)
  endif()
  foreach(flag IN LISTS flags)
    string(MAKE_C_IDENTIFIER "TOTAL_REPORT_HAVE${flag}" have)
    check_cxx_compiler_flag(${flag} ${have})
    if(${have})
      list(APPEND TOTAL_REPORT_HARDENING_COMPILE_OPTIONS ${flag})
    endif()
  endforeach()
  # An earlier -D_FORTIFY_SOURCE of a packager's flags would clash with
  # this one; -U first makes the level ours.
  if(NOT MINGW AND NOT TOTAL_REPORT_SANITIZERS)
    set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3")
    check_cxx_source_compiles(
      "#include <cstring>
       int main(int argc, char **) { char to[4]; std::memset(to, argc, sizeof to); return to[3]; }"
      TOTAL_REPORT_HAVE_FORTIFY_SOURCE)
    unset(CMAKE_REQUIRED_FLAGS)
  endif()
  if(TOTAL_REPORT_HAVE_FORTIFY_SOURCE)
    set(fortify -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3)
    # Every configuration optimises when the flags of them all do (a
    # packager's -O2 in CMAKE_CXX_FLAGS); otherwise the optimised ones do.
    if(NOT CMAKE_CXX_FLAGS MATCHES "(^| )-O([1-3sgz]|fast)?( |$)")
      list(TRANSFORM fortify
           REPLACE "(.+)" "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:\\1>")
    endif()
    list(APPEND TOTAL_REPORT_HARDENING_COMPILE_OPTIONS ${fortify})
  endif()

  # The C++ library's assertions. libc++ names them by version:
  # _LIBCPP_DEBUG=0 up to 14, _LIBCPP_ENABLE_ASSERTIONS from 15, the
  # hardening mode from 18. Its version, 0 for another library, is read from
  # a compiled probe, as CMake reads the compiler's own identity, so that it
  # works for a cross build too.
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  set(reported ${CMAKE_CURRENT_BINARY_DIR}/total_report_cxx_library)
  try_compile(
    TOTAL_REPORT_CXX_LIBRARY_PROBE SOURCE_FROM_CONTENT library.cpp
    [[#include <cstddef>
#define TOTAL_REPORT_TEXT(value) #value
#define TOTAL_REPORT_VALUE(macro) TOTAL_REPORT_TEXT(macro)
#ifdef _LIBCPP_VERSION
const char *total_report_library = "INFO:libcxx[" TOTAL_REPORT_VALUE(_LIBCPP_VERSION) "]";
#else
const char *total_report_library = "INFO:libcxx[0]";
#endif
]]
    COPY_FILE ${reported})
  unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
  set(libcxx_version 0)
  if(TOTAL_REPORT_CXX_LIBRARY_PROBE)
    file(STRINGS ${reported} info REGEX "INFO:libcxx\\[[0-9]+\\]")
    string(REGEX REPLACE ".*INFO:libcxx\\[([0-9]+)\\].*" "\\1" libcxx_version
                         "${info}")
  endif()
  if(libcxx_version EQUAL 0)
    set(assertions _GLIBCXX_ASSERTIONS)
  elseif(libcxx_version LESS 15000)
    set(assertions _LIBCPP_DEBUG=0)
  elseif(libcxx_version LESS 18000)
    set(assertions _LIBCPP_ENABLE_ASSERTIONS=1)
  else()
    set(assertions _LIBCPP_HARDENING_MODE=_LIBCPP_HARDENING_MODE_FAST)
  endif()
  # The checks must also link: libc++'s report them through its library.
  set(CMAKE_REQUIRED_DEFINITIONS -D${assertions})
  check_cxx_source_compiles(
    "#include <vector>
     int main(int argc, char **) { std::vector<int> v(4); return v[static_cast<unsigned>(argc)]; }"
    TOTAL_REPORT_HAVE_LIBRARY_ASSERTIONS)
  unset(CMAKE_REQUIRED_DEFINITIONS)
  if(TOTAL_REPORT_HAVE_LIBRARY_ASSERTIONS)
    list(APPEND TOTAL_REPORT_HARDENING_COMPILE_OPTIONS -D${assertions})
  endif()

  foreach(flag IN ITEMS relro now noexecstack)
    string(MAKE_C_IDENTIFIER "TOTAL_REPORT_HAVE_LINK_z_${flag}" have)
    check_linker_flag(CXX LINKER:-z,${flag} ${have})
    if(${have})
      list(APPEND TOTAL_REPORT_HARDENING_LINK_OPTIONS LINKER:-z,${flag})
    endif()
  endforeach()

  unset(CMAKE_REQUIRED_QUIET)
endif()
