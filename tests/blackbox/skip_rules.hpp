// Whether a case can run here, and whether it must: the skip rules.
#ifndef TOTAL_REPORT_BLACKBOX_SKIP_RULES_HPP
#define TOTAL_REPORT_BLACKBOX_SKIP_RULES_HPP

#include <optional>
#include <string>

#include "run.hpp"

namespace blackbox {

// Why a case cannot run here. The need names what this machine lacks for
// it; nothing where the platform, or the way the program is started, rules
// it out instead.
struct Unmet {
  const char *need;
  std::string reason;
};

// What TOTAL_REPORT_TEST_REQUIRE lists (comma-separated, as CI sets it)
// must be there: a case that lacks it fails instead of skipping.
bool required(const char *need);

// Why setup cannot run here: what the machine lacks for it (the scratch
// directory, /dev/full, a terminal, the FUSE mount, the foreign locale,
// each giving its own reason), or what the platform or the emulator rules
// out; nothing where it can run.
std::optional<Unmet> cannot_set_up(const Setup &setup);

} // namespace blackbox

#endif
