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
  if (std::cout.fail()) {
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
