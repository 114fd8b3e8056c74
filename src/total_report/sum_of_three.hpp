#ifndef TOTAL_REPORT_SUM_OF_THREE_HPP
#define TOTAL_REPORT_SUM_OF_THREE_HPP

#include <cstdint>

#include "total_report/export.hpp"

namespace total_report {

// Returns first + second + third.
//
// The total is computed exactly, so every call whose total lies within the
// range of std::int32_t returns that total, in any order of the operands,
// even when one partial sum would leave the range (INT32_MAX + 1 - 1).
//
// A total outside that range saturates: it is clamped to INT32_MAX or
// INT32_MIN, whichever is nearer, so the result is always defined and is
// never on the wrong side of zero. The function has no side effects and
// keeps no state.
TOTAL_REPORT_EXPORT std::int32_t sum_of_three(std::int32_t first,
                                              std::int32_t second,
                                              std::int32_t third) noexcept;

} // namespace total_report

#endif
