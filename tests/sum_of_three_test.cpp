#include "total_report/sum_of_three.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <ostream>

namespace {

constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();

struct Case {
  std::array<std::int32_t, 3> operands;
  std::int32_t total;
};

std::ostream &operator<<(std::ostream &out, const Case &one) {
  return out << one.operands[0] << " + " << one.operands[1] << " + "
             << one.operands[2] << " = " << one.total;
}

// The header promises that the function throws nothing; callers may rely on
// it, and a definition without noexcept would still link.
static_assert(noexcept(total_report::sum_of_three(0, 0, 0)),
              "total_report::sum_of_three must be noexcept");

class SumOfThree : public testing::TestWithParam<Case> {};

// Every case holds for all six orders of its operands.
TEST_P(SumOfThree, GivesTheTotalInEveryOrder) {
  auto operands = GetParam().operands;
  std::sort(operands.begin(), operands.end());
  for (bool more = true; more;
       more = std::next_permutation(operands.begin(), operands.end())) {
    EXPECT_EQ(total_report::sum_of_three(operands[0], operands[1], operands[2]),
              GetParam().total)
        << operands[0] << ", " << operands[1] << ", " << operands[2];
  }
}

INSTANTIATE_TEST_SUITE_P(
    TotalsInRange, SumOfThree,
    testing::Values(
        // The program's own quantities.
        Case{{10, 15, 25}, 50},
        // Zero and mixed signs.
        Case{{0, 0, 0}, 0}, Case{{-10, 15, -5}, 0}, Case{{-10, -15, -25}, -50},
        // The edges of the range.
        Case{{max, 0, 0}, max}, Case{{min, 0, 0}, min},
        Case{{max - 1, 1, 0}, max}, Case{{min + 1, -1, 0}, min},
        // Some order of these operands overflows 32 bits part-way although
        // the total fits.
        Case{{max, 1, -1}, max}, Case{{min, -1, 1}, min},
        Case{{max, max, min}, max - 1}, Case{{min, -1, max}, -2},
        Case{{max, 1, min}, 0}, Case{{max, max, -max}, max}));

// Totals beyond the range are clamped to its nearer end.
INSTANTIATE_TEST_SUITE_P(
    TotalsOutOfRangeSaturate, SumOfThree,
    testing::Values(Case{{max, 1, 0}, max}, Case{{max, max, max}, max},
                    Case{{max, max, -1}, max}, Case{{min, min, max}, min},
                    Case{{min, -1, 0}, min}, Case{{min, min, min}, min},
                    Case{{min, min, max - 1}, min}));

} // namespace
