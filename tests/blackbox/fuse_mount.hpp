// failing_fs (../fusefs), the tests' FUSE file system, mounted for the
// cases whose standard output is one of its files.
#ifndef TOTAL_REPORT_BLACKBOX_FUSE_MOUNT_HPP
#define TOTAL_REPORT_BLACKBOX_FUSE_MOUNT_HPP

#include <sys/types.h>

#include <optional>
#include <string>

#include "posix_io.hpp"
#include "run.hpp"

namespace blackbox {

// The file on failing_fs that an output goes to; nothing for the outputs
// that are not on it.
const char *fuse_file(Output output);

// failing_fs mounted on a scratch directory, once per process and for as
// long as it runs, in a mount namespace of the harness's own where one can
// be had, so that the mount ends with the harness however it ends. Where it
// cannot be mounted (no libfuse3 at build time, no /dev/fuse or right to
// mount), the cases on it skip (need "fuse"), giving problem().
class FuseMount {
public:
  static const FuseMount &get();
  FuseMount(const FuseMount &) = delete;
  FuseMount &operator=(const FuseMount &) = delete;
  FuseMount(FuseMount &&) = delete;
  FuseMount &operator=(FuseMount &&) = delete;
  ~FuseMount();

  [[nodiscard]] const std::string &dir() const { return dir_; }
  // Why the file system is not there; nothing when it is.
  [[nodiscard]] const std::optional<std::string> &problem() const {
    return problem_;
  }

private:
  FuseMount();
  void mount();

  std::string dir_;
  pid_t pid_ = -1;
  Fd messages_; // failing_fs's standard output and error
  std::optional<std::string> problem_;
};

} // namespace blackbox

#endif
