// A library that a test puts into the test runner's environment, as a
// reproducibility check's faketime is put there: it announces itself on
// standard error in every process that loads it, by LD_PRELOAD or, as an
// auditing library, by LD_AUDIT. A program under test that inherited it
// fails its case's check of standard error.
#include <link.h>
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

// The dynamic loader keeps an auditing library only where this answers.
extern "C" unsigned int la_version(unsigned int /*version*/) {
  return LAV_CURRENT;
}
