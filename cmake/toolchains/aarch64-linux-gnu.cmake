# Cross build for 64-bit ARM Linux with Debian's cross compiler; the tests
# run under qemu-user, with the cross packages' sysroot for the dynamically
# linked programs.
# Without qemu-user (or with -DTOTAL_REPORT_QEMU_AARCH64=OFF) there is no
# emulator: the build then runs none of its programs.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)

set(sysroot /usr/${triple})
set(CMAKE_FIND_ROOT_PATH ${sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TOTAL_REPORT_QEMU_AARCH64 qemu-aarch64)
if(TOTAL_REPORT_QEMU_AARCH64 AND NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOTAL_REPORT_QEMU_AARCH64} -L ${sysroot})
endif()
