#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "total_report/sum_of_three.hpp"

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
    // The failed write(2) under the flush left its reason in errno; nothing
    // since has touched it.
    const int reason = errno;
    // One fprintf to unbuffered stderr is one write(2): the line stays whole.
    if (reason != 0) {
      (void)std::fprintf(stderr, "total-report: write error: %s\n",
                         std::strerror(reason));
    } else {
      (void)std::fputs("total-report: write error\n", stderr);
    }
    return 1;
  }
  return 0;
}
