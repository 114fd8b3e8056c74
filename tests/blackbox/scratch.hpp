// This process's scratch directory, where the cases that need one put what
// they make on disk.
#ifndef TOTAL_REPORT_BLACKBOX_SCRATCH_HPP
#define TOTAL_REPORT_BLACKBOX_SCRATCH_HPP

#include "posix_io.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace blackbox {

// $TMPDIR/total-report-test.XXXXXX, as mkdtemp names it: the FUSE mount
// point, the foreign locale and the output files live in it. The run holds
// a lock on it (flock) for its life, and removes it at exit; one that no
// run holds, which a killed run left, is removed by the next run, whatever
// PID namespace each runs in. Where it cannot be made, the cases that need
// it skip (need "scratch"), giving problem().
class Scratch {
public:
  static const Scratch &get();
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  Scratch(Scratch &&) = delete;
  Scratch &operator=(Scratch &&) = delete;
  ~Scratch();

  // A path in it, or the reason why there is none.
  [[nodiscard]] const std::string &dir() const { return dir_; }
  [[nodiscard]] const std::optional<std::string> &problem() const {
    return problem_;
  }

private:
  static constexpr std::string_view prefix = "total-report-test.";

  Scratch();
  static void remove_those_of_dead_runs(const std::string &parent);
  // The directory, opened and locked as flock(2) HOW says; -1 where that
  // fails.
  static Fd lock_dir(const std::string &path, int how);

  std::string dir_;
  Fd lock_;
  bool made_ = false;
  std::optional<std::string> problem_;
};

} // namespace blackbox

#endif
