#!/bin/sh
# A C++ compiler driver for a C library that lacks what a static PIE
# needs, as TOTAL_REPORT_LACKING says; everything else goes to the real
# driver, TOTAL_REPORT_REAL_CXX:
#   rcrt1.o   no static-PIE start-up file: the driver names the file alone
#             when asked for its path, and a -static-pie link fails, as on
#             Debian's s390x;
#   static    no static C library: the start-up file is there, and a
#             -static-pie link fails for want of libc.a.
case " $* " in
*" -print-file-name=rcrt1.o "*)
  if [ "$TOTAL_REPORT_LACKING" = rcrt1.o ]; then
    echo rcrt1.o
    exit 0
  fi
  ;;
*" -static-pie "*)
  case $TOTAL_REPORT_LACKING in
  rcrt1.o) echo "ld: cannot find rcrt1.o: No such file or directory" >&2 ;;
  static) echo "ld: cannot find -lc: No such file or directory" >&2 ;;
  esac
  exit 1
  ;;
esac
exec "$TOTAL_REPORT_REAL_CXX" "$@"
