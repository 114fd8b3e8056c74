# Start-up is this program's whole running cost, and most of a dynamically
# linked C++ program's start-up is the loader finding, mapping and relocating
# libstdc++ and libc. A static PIE skips all of that and keeps address-space
# randomisation; packed relative relocations (DT_RELR) and dropping unused
# sections shrink what the program still relocates at start.
#
# Every link option here is used only where a probe program linked with it
# runs (through the emulator when cross-compiling): a driver may accept an
# option and still make a program that cannot start. A cross build with no
# emulator cannot run a probe, so it only links one: it gets the static PIE
# if that links, and no packed relocations, which only a run can vouch for.

include(CheckCXXSourceCompiles)
include(CheckCXXSourceRuns)

# Links target as a static PIE where that is real.
function(total_report_link_static_pie target)
  set(probe
      "#include <iostream>
       int main() { std::cout << 1 << std::endl; return std::cout ? 0 : 1; }")
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_REQUIRED_FLAGS -fPIE)
  # A linker that ignores an option says so only in a warning.
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie -Wl,--fatal-warnings)
  set(can_run ON)
  set(fails "A static PIE linked by this toolchain does not run")
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(can_run OFF)
    set(fails "This toolchain cannot link a static PIE")
    message(STATUS "No emulator for the target (CMAKE_CROSSCOMPILING_"
                   "EMULATOR): the static-PIE probe only links, and "
                   "total-report goes without packed relocations")
    check_cxx_source_compiles("${probe}" TOTAL_REPORT_HAVE_STATIC_PIE)
  else()
    check_cxx_source_runs("${probe}" TOTAL_REPORT_HAVE_STATIC_PIE)
  endif()
  if(NOT TOTAL_REPORT_HAVE_STATIC_PIE)
    # The C library's static-PIE start-up file is what most often lacks:
    # Debian's glibc ships none for armhf, ppc64el, riscv64 and s390x. The
    # driver names the file alone when it has none.
    execute_process(
      COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=rcrt1.o
      OUTPUT_VARIABLE start_file
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(IS_ABSOLUTE "${start_file}")
      set(reason "it needs the C and C++ static libraries")
    else()
      set(reason "the C library has no static-PIE start-up file, rcrt1.o")
    endif()
    message(
      WARNING
        "${fails} (${reason}), so "
        "${target} is linked dynamically and starts slower. "
        "-DTOTAL_REPORT_STATIC=OFF asks for that build and silences this.")
    return()
  endif()
  # Compiled as a PIE, and linked with -static-pie alone: the -pie that
  # POSITION_INDEPENDENT_CODE would add to the link clang takes with a
  # warning that it is unused. Left unset, the property adds neither.
  set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE)
  target_compile_options(${target} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  target_link_options(${target} PRIVATE -static-pie LINKER:--gc-sections)

  # A linker can pack the relocations for a libc whose static start-up code
  # cannot apply them (binutils 2.38 with glibc 2.35), and that program
  # crashes at once; binutils 2.40 for aarch64 ignores the option.
  if(can_run)
    list(APPEND CMAKE_REQUIRED_LINK_OPTIONS -Wl,-z,pack-relative-relocs)
    check_cxx_source_runs("${probe}" TOTAL_REPORT_HAVE_PACKED_RELOCS)
    if(TOTAL_REPORT_HAVE_PACKED_RELOCS)
      target_link_options(${target} PRIVATE LINKER:-z,pack-relative-relocs)
    endif()
  endif()
endfunction()
