// A library that a test preloads into the harness, as a test runner's
// faketime is preloaded: it announces itself on standard error in every
// process that loads it, so a program under test that inherited the preload
// fails its case's check of standard error.
#include <unistd.h>

#include <string_view>

namespace {

[[gnu::constructor]] void announce() {
  constexpr std::string_view line = "noisy_preload: loaded\n";
  // Nothing to do about a failed write; g++ warns of a result cast to void.
  if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
    return;
  }
}

} // namespace
