// File descriptors, pipes and sockets, as the harness sets up a run's
// standard streams, and a quiet way to run a helper program.
#ifndef TOTAL_REPORT_BLACKBOX_POSIX_IO_HPP
#define TOTAL_REPORT_BLACKBOX_POSIX_IO_HPP

#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace blackbox {

// A file descriptor that closes itself.
class Fd {
public:
  Fd() = default;
  explicit Fd(int owned) : fd_(owned) {}
  Fd(Fd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd &operator=(Fd &&other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  ~Fd() { reset(); }
  [[nodiscard]] int get() const { return fd_; }
  void reset(int owned = -1) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = owned;
  }

private:
  int fd_ = -1;
};

// A socket pair that keeps each write(2) a record of its own, closing on
// exec, for a standard error whose writes are counted; nothing where the
// system has no such sockets.
std::optional<std::pair<Fd, Fd>> make_record_pair();

// Both ends close on exec, so that no child but the one they are placed in
// holds them.
std::pair<Fd, Fd> make_pipe();

// Opens path, closing on exec; a failure fails the test.
Fd open_file(const char *path, int flags);

std::string read_all(int from);

// The argument or environment vector of execv(2) for strings, pointing
// into them.
std::vector<char *> pointers_into(std::vector<std::string> &strings);

// Runs a program from PATH with its output to a file, waits for it, and
// gives its exit status, or -1 when it could not be started.
int run_quietly(std::vector<std::string> args, const std::string &log);

} // namespace blackbox

#endif
