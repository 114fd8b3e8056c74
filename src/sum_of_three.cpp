#include "total_report/sum_of_three.hpp"

#include <algorithm>
#include <limits>

namespace total_report {

std::int32_t sum_of_three(std::int32_t first, std::int32_t second,
                          std::int32_t third) noexcept {
  // Three 32-bit operands cannot overflow 64 bits, so the wide sum is exact.
  const std::int64_t exact = std::int64_t{first} + second + third;
  const std::int64_t clamped =
      std::clamp<std::int64_t>(exact, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(clamped);
}

} // namespace total_report
