# Start-up is this program's whole running cost, and most of a dynamically
# linked C++ program's start-up is the loader finding, mapping and relocating
# libstdc++ and libc. A static PIE skips all of that and keeps address-space
# randomisation; packed relative relocations (DT_RELR) and dropping unused
# sections shrink what the program still relocates at start.
#
# Every link option here is used only where a probe program linked with it
# runs (through the emulator when cross-compiling): a driver may accept an
# option and still make a program that cannot start.

include(CheckCXXSourceRuns)

# Links target as a static PIE where that is real, and sets
# TOTAL_REPORT_IS_STATIC_PIE in the caller's scope to say whether it did.
function(total_report_link_static_pie target)
  set(TOTAL_REPORT_IS_STATIC_PIE OFF PARENT_SCOPE)
  # Static PIEs are an ELF feature; Windows and macOS have their own ways to
  # start fast, and the normal link is right there.
  if(WIN32 OR APPLE)
    return()
  endif()
  set(probe
      "#include <iostream>
       int main() { std::cout << 1 << std::endl; return std::cout ? 0 : 1; }")
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_REQUIRED_FLAGS -fPIE)
  # A linker that ignores an option says so only in a warning.
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie -Wl,--fatal-warnings)
  check_cxx_source_runs("${probe}" TOTAL_REPORT_HAVE_STATIC_PIE)
  if(NOT TOTAL_REPORT_HAVE_STATIC_PIE)
    message(
      WARNING
        "A static PIE linked by this toolchain does not run (it needs the C "
        "and C++ static libraries), so ${target} is linked dynamically and "
        "starts slower. -DTOTAL_REPORT_STATIC=OFF asks for that build and "
        "silences this.")
    return()
  endif()
  target_link_options(${target} PRIVATE -static-pie LINKER:--gc-sections)
  set(TOTAL_REPORT_IS_STATIC_PIE ON PARENT_SCOPE)

  # A linker can pack the relocations for a libc whose static start-up code
  # cannot apply them (binutils 2.38 with glibc 2.35), and that program
  # crashes at once; binutils 2.40 for aarch64 ignores the option.
  list(APPEND CMAKE_REQUIRED_LINK_OPTIONS -Wl,-z,pack-relative-relocs)
  check_cxx_source_runs("${probe}" TOTAL_REPORT_HAVE_PACKED_RELOCS)
  if(TOTAL_REPORT_HAVE_PACKED_RELOCS)
    target_link_options(${target} PRIVATE LINKER:-z,pack-relative-relocs)
  endif()
endfunction()
