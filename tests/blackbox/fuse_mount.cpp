#include "fuse_mount.hpp"

#include "cli_test_config.hpp"
#include "scratch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__linux__)
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

namespace blackbox {

const char *fuse_file(Output output) {
  switch (output) {
  case Output::fuse_works:
    return "works";
  case Output::fuse_short_writes:
    return "short-writes";
  case Output::fuse_close_edquot:
    return "close-edquot";
  case Output::fuse_close_enospc:
    return "close-enospc";
  case Output::fuse_close_eio:
    return "close-eio";
  case Output::fuse_full_and_over_quota:
    return "full-and-over-quota";
  default:
    return nullptr;
  }
}

namespace {

using Clock = std::chrono::steady_clock;
// Long enough for a loaded machine or an emulator.
constexpr auto mount_deadline = std::chrono::seconds(30);

// Puts this process, and so every process it starts from now on, in a
// mount namespace of its own whose mounts do not propagate back: a file
// system mounted there is seen by no one outside, and goes with the last
// of these processes, however they end. As root that is one unshare(2);
// otherwise a user namespace, in which this user is root, holds it. Gives
// why neither could be had, where not.
std::optional<std::string> enter_private_mount_namespace() {
#if defined(__linux__)
  if (::unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      return std::string("unshare: ") + std::strerror(errno);
    }
    const auto put = [](const char *file, const std::string &text) {
      const Fd to_file(::open(file, O_WRONLY | O_CLOEXEC));
      return to_file.get() >= 0 &&
             ::write(to_file.get(), text.data(), text.size()) ==
                 static_cast<ssize_t>(text.size());
    };
    if (!put("/proc/self/setgroups", "deny") ||
        !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return std::string("cannot map this user into its user namespace: ") +
             std::strerror(errno);
    }
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("mount --make-rprivate /: ") + std::strerror(errno);
  }
  return std::nullopt;
#else
  return "no mount namespaces on this system";
#endif
}

} // namespace

const FuseMount &FuseMount::get() {
  static const FuseMount mount;
  return mount;
}

// SIGTERM makes the file system unmount itself and exit. Its messages
// are closed first, so that it cannot block on a full pipe meanwhile.
FuseMount::~FuseMount() {
  messages_.reset();
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

FuseMount::FuseMount() {
  if (std::string_view(cli_test_config::fuse_helper).empty() ||
      ::access(cli_test_config::fuse_helper, X_OK) != 0) {
    problem_ = "built without libfuse3 (Debian: libfuse3-dev and fuse3)";
    return;
  }
  const Scratch &scratch = Scratch::get();
  if (scratch.problem()) {
    problem_ = scratch.problem();
    return;
  }
  // Without a namespace of its own the mount is an ordinary one, as it
  // would be for a user: the cases still run, but a killed run can leave
  // it behind.
  static_cast<void>(enter_private_mount_namespace());
  dir_ = scratch.dir() + "/fuse";
  if (::mkdir(dir_.c_str(), 0700) != 0) {
    problem_ = "mkdir " + dir_ + ": " + std::strerror(errno);
    return;
  }
  mount();
}

void FuseMount::mount() {
  auto [reader, writer] = make_pipe();
  messages_ = std::move(reader);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
#if defined(__linux__)
    // Unmounted even when this process dies without its destructor; and
    // a parent that died before the request was made is noticed here.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) {
      ::_exit(127);
    }
#endif
    ::dup2(writer.get(), STDOUT_FILENO);
    ::dup2(writer.get(), STDERR_FILENO);
    // -f: stay in the foreground, as this process's child; -s: one thread.
    ::execl(cli_test_config::fuse_helper, "failing_fs", "-f", "-s",
            dir_.c_str(), static_cast<char *>(nullptr));
    ::_exit(127);
  }
  writer.reset();
  if (pid_ < 0) {
    problem_ = std::string("fork: ") + std::strerror(errno);
    return;
  }
  // Mounted once the directory shows the file system's files.
  const std::string probe = dir_ + "/works";
  const auto give_up = Clock::now() + mount_deadline;
  while (Clock::now() < give_up) {
    struct stat attributes {};
    if (::stat(probe.c_str(), &attributes) == 0) {
      return;
    }
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      problem_ = "failing_fs could not mount " + dir_ + ": " +
                 read_all(messages_.get());
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  problem_ = "failing_fs did not mount " + dir_ + " in time";
}

} // namespace blackbox
