#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "total_report/sum_of_three.hpp"

namespace {

// glibc writes one fprintf to unbuffered stderr in one write(2), so the line
// stays whole among other processes' lines; the black-box tests check it.
// errno still holds the reason of the call that failed; nothing since has
// touched it.
int report_write_error() {
  const int reason = errno;
  if (reason != 0) {
    (void)std::fprintf(stderr, "total-report: write error: %s\n",
                       std::strerror(reason));
  } else {
    (void)std::fputs("total-report: write error\n", stderr);
  }
  return 1;
}

// Network file systems, disk quotas and FUSE may accept a write and report
// its failure (EDQUOT, ENOSPC, EIO) only when the file is closed, so the
// line has reached its file only once the close has succeeded. stdout's
// buffer is empty after the flush, so nothing is written to the closed
// descriptor at exit.
bool close_stdout() {
#if defined(_WIN32)
  return ::_close(1) == 0;
#else
  return ::close(STDOUT_FILENO) == 0;
#endif
}

} // namespace

// The report goes through std::cout, and std::endl flushes it, so a lost
// line shows as the stream's failed state here. Silence would tell a calling
// script that the line was written; like other Unix tools, say why on
// standard error and exit 1 instead.
int main() {
  const std::int32_t total = total_report::sum_of_three(10, 15, 25);
  std::cout << "Total = " << total << std::endl;
  // Both standard libraries hand the bytes to C stdio. libc++ can miss a
  // write that failed inside fwrite (a line-buffered terminal flushes there)
  // and leave the stream good; stdio's error indicator still records it.
  if (std::cout.fail() || std::ferror(stdout) != 0) {
    return report_write_error();
  }
  if (!close_stdout()) {
    return report_write_error();
  }
  return 0;
}
