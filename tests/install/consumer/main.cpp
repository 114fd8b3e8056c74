/*
 * Adds three operands at a time and prints the totals on one line.
 */
#include <cstdint>
#include <iostream>
#include <limits>

#include <total_report/sum_of_three.hpp>

int main() {
  constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
  // max + 1 - 1 passes the 32-bit limit only part-way; max + max + 1 ends beyond it.
  std::cout << total_report::sum_of_three(10, 15, 25) << ' '
            << total_report::sum_of_three(max, 1, -1) << ' '
            << total_report::sum_of_three(max, max, 1) << '\n';
  return 0;
}
