# Start-up is this program's whole running cost, and most of a dynamically
# linked C++ program's start-up is the loader finding, mapping and relocating
# libstdc++ and libc. A static PIE skips all of that and keeps address-space
# randomisation; packed relative relocations (DT_RELR) and dropping unused
# sections shrink what the program still relocates at start.

include(CheckCXXSourceCompiles)
include(CheckCXXSourceRuns)

function(total_report_link_static_pie target)
  set(probe
      "#include <iostream>
       int main() { std::cout << 1 << std::endl; return std::cout ? 0 : 1; }")
  set(CMAKE_REQUIRED_FLAGS -fPIE)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  check_cxx_source_compiles("${probe}" TOTAL_REPORT_HAVE_STATIC_PIE)
  if(NOT TOTAL_REPORT_HAVE_STATIC_PIE)
    message(
      WARNING
        "This toolchain cannot link a static PIE (it needs libc.a and "
        "libstdc++.a), so ${target} is linked dynamically and starts slower. "
        "-DTOTAL_REPORT_STATIC=OFF asks for that build and silences this.")
    return()
  endif()
  target_link_options(${target} PRIVATE -static-pie LINKER:--gc-sections)

  # A linker can pack the relocations for a libc whose static start-up code
  # cannot apply them (binutils 2.38 with glibc 2.35), and that program
  # crashes at once: so the probe must run, not only link.
  if(NOT CMAKE_CROSSCOMPILING)
    list(APPEND CMAKE_REQUIRED_LINK_OPTIONS -Wl,-z,pack-relative-relocs)
    check_cxx_source_runs("${probe}" TOTAL_REPORT_HAVE_PACKED_RELOCS)
    if(TOTAL_REPORT_HAVE_PACKED_RELOCS)
      target_link_options(${target} PRIVATE LINKER:-z,pack-relative-relocs)
    endif()
  endif()
endfunction()
