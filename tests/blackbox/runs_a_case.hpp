// The fixture of the case tables: a test of a table runs its case, first
// skipping one that cannot be set up here, or failing it where that is
// required (TOTAL_REPORT_TEST_REQUIRE).
#ifndef TOTAL_REPORT_BLACKBOX_RUNS_A_CASE_HPP
#define TOTAL_REPORT_BLACKBOX_RUNS_A_CASE_HPP

#include <gtest/gtest.h>

#include <string>

#include "run.hpp"
#include "skip_rules.hpp"

namespace blackbox {

// Each table's cases carry their own names, for the test names and output.
template <typename Case>
std::string case_name(const testing::TestParamInfo<Case> &info) {
  return info.param.name;
}

// Runs the case of a table, first skipping one that cannot be set up here.
template <typename Case> class RunsACase : public testing::TestWithParam<Case> {
protected:
  void SetUp() override {
    if (const auto unmet = cannot_set_up(this->GetParam().setup)) {
      if (unmet->need != nullptr && required(unmet->need)) {
        FAIL() << unmet->reason << " (TOTAL_REPORT_TEST_REQUIRE has "
               << unmet->need << ")";
      }
      GTEST_SKIP() << unmet->reason;
    }
    outcome_ = run(this->GetParam().setup);
    ASSERT_FALSE(this->HasFailure()) << "the run could not be set up";
    ASSERT_FALSE(outcome_.timed_out) << "still running after the deadline";
  }
  [[nodiscard]] const Outcome &outcome() const { return outcome_; }

private:
  Outcome outcome_;
};

} // namespace blackbox

#endif
