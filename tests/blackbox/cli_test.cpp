// Black-box tests: each starts the built program as a separate process, with
// its standard streams and its arguments and environment set up as a shell
// or a calling program would, and checks the exact bytes it writes, its
// standard error and how it ends.

#include "cli_test_config.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using cli_test_config::emulator;
using cli_test_config::program;

// Lines end as the platform's default text mode writes them.
const char *line_end() { return cli_test_config::windows ? "\r\n" : "\n"; }

std::string report() { return std::string("Total = 50") + line_end(); }

enum class Input { dev_null, closed, endless_pipe };
enum class Output {
  pipe,
  file,
  closed,
  dev_full,
  broken_pipe,
  full_nonblocking_pipe,
  hung_up_terminal,
  // Files on failing_fs, the tests' FUSE file system.
  fuse_works,
  fuse_short_writes,
  fuse_close_edquot,
  fuse_close_enospc,
  fuse_close_eio,
  fuse_full_and_over_quota
};

// The file on failing_fs that an output goes to; nothing for the others.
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

struct Setup {
  std::vector<std::string> args{};               // after argv[0]
  bool empty_argv = false;                       // argc == 0
  std::optional<std::vector<std::string>> env{}; // unset: this process's own
  bool foreign_locale = false; // every locale variable names ForeignLocale
  Input input = Input::dev_null;
  Output output = Output::pipe;
  bool ignore_sigpipe = false;
  bool ignore_sigxfsz = false;
  std::optional<rlim_t> file_size_limit{}; // in bytes
};

struct Outcome {
  std::string out; // what reached standard output, from a pipe or a file
  std::string err;
  // How many write(2)s made err, where standard error keeps them apart.
  std::optional<std::size_t> err_writes{};
  int status = -1; // as from waitpid
  bool timed_out = false;
  std::string unread_input; // what the program left in an endless stdin
};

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
std::optional<std::pair<Fd, Fd>> make_record_pair() {
#if defined(SOCK_SEQPACKET) && defined(SOCK_CLOEXEC)
  std::array<int, 2> ends{-1, -1};
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data()) ==
      0) {
    return std::pair<Fd, Fd>{Fd(ends[0]), Fd(ends[1])};
  }
#endif
  return std::nullopt;
}

// Both ends close on exec, so that no child but the one they are placed in
// holds them. pipe2 would set that atomically, but it is not everywhere, and
// the test runner starts no other thread that could fork in between.
std::pair<Fd, Fd> make_pipe() {
  std::array<int, 2> ends{-1, -1};
  if (::pipe(ends.data()) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  std::pair<Fd, Fd> pipe{Fd(ends[0]), Fd(ends[1])};
  for (const int end : ends) {
    if (::fcntl(end, F_SETFD, FD_CLOEXEC) != 0) {
      ADD_FAILURE() << "fcntl: " << std::strerror(errno);
    }
  }
  return pipe;
}

Fd open_file(const char *path, int flags) {
  Fd file(::open(path, flags | O_CLOEXEC));
  if (file.get() < 0) {
    ADD_FAILURE() << path << ": " << std::strerror(errno);
  }
  return file;
}

std::string read_all(int from) {
  std::string text;
  std::array<char, 4096> buffer{};
  ssize_t got = 0;
  while ((got = ::read(from, buffer.data(), buffer.size())) > 0) {
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return text;
}

// Long enough for a loaded machine or an emulator; a program that waits on
// its input never ends at all.
constexpr auto deadline = std::chrono::seconds(60);
using Clock = std::chrono::steady_clock;

// The argument or environment vector of execv(2) for strings, pointing
// into them.
std::vector<char *> pointers_into(std::vector<std::string> &strings) {
  std::vector<char *> pointers;
  pointers.reserve(strings.size() + 1);
  for (auto &string : strings) {
    pointers.push_back(string.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Runs a program from PATH with its output to a file, waits for it, and
// gives its exit status, or -1 when it could not be started.
int run_quietly(std::vector<std::string> args, const std::string &log) {
  posix_spawn_file_actions_t actions{};
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char *> argv = pointers_into(args);
  pid_t pid = -1;
  const int failed =
      posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (failed != 0 || ::waitpid(pid, &status, 0) != pid) {
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int remove_entry(const char *path, const struct stat * /*attributes*/,
                 int /*kind*/, FTW * /*where*/) {
  static_cast<void>(::remove(path));
  return 0;
}

// Removes a tree, but never what is mounted in it: a file system that a
// killed run left mounted is not this harness's to empty.
void remove_tree(const std::string &path) {
  static_cast<void>(
      ::nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT));
}

// This process's scratch directory, $TMPDIR/total-report-test.<pid>: the
// FUSE mount point, the foreign locale and the output files live in it.
// It is removed at exit; one that a killed run left, whose process is gone,
// is removed by the next run.
class Scratch {
public:
  static const Scratch &get() {
    static const Scratch scratch;
    return scratch;
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  Scratch(Scratch &&) = delete;
  Scratch &operator=(Scratch &&) = delete;
  ~Scratch() {
    if (made_) {
      remove_tree(dir_);
    }
  }

  // A path in it, or the reason why there is none.
  [[nodiscard]] const std::string &dir() const { return dir_; }
  [[nodiscard]] const std::optional<std::string> &problem() const {
    return problem_;
  }

private:
  static constexpr std::string_view prefix = "total-report-test.";

  Scratch() {
    const char *tmpdir = std::getenv("TMPDIR");
    const std::string parent =
        tmpdir != nullptr && *tmpdir == '/' ? tmpdir : "/tmp";
    remove_those_of_dead_runs(parent);
    dir_ = parent + "/" + std::string(prefix) + std::to_string(::getpid());
    if (::mkdir(dir_.c_str(), 0700) != 0) {
      problem_ = "mkdir " + dir_ + ": " + std::strerror(errno);
      return;
    }
    made_ = true;
  }

  static void remove_those_of_dead_runs(const std::string &parent) {
    const std::unique_ptr<DIR, int (*)(DIR *)> entries(
        ::opendir(parent.c_str()), ::closedir);
    if (!entries) {
      return;
    }
    while (const dirent *entry = ::readdir(entries.get())) {
      const std::string_view name(static_cast<const char *>(entry->d_name));
      if (!name.starts_with(prefix)) {
        continue;
      }
      const std::string digits(name.substr(prefix.size()));
      char *end = nullptr;
      const long pid = std::strtol(digits.c_str(), &end, 10);
      if (digits.empty() || *end != '\0' || pid <= 0) {
        continue;
      }
      if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        remove_tree(parent + "/" + std::string(name));
      }
    }
  }

  std::string dir_;
  bool made_ = false;
  std::optional<std::string> problem_;
};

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

// failing_fs mounted on a scratch directory, once per process and for as
// long as it runs, or why it could not be.
class FuseMount {
public:
  static const FuseMount &get() {
    static const FuseMount mount;
    return mount;
  }
  FuseMount(const FuseMount &) = delete;
  FuseMount &operator=(const FuseMount &) = delete;
  FuseMount(FuseMount &&) = delete;
  FuseMount &operator=(FuseMount &&) = delete;
  // SIGTERM makes the file system unmount itself and exit. Its messages
  // are closed first, so that it cannot block on a full pipe meanwhile.
  ~FuseMount() {
    messages_.reset();
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  [[nodiscard]] const std::string &dir() const { return dir_; }
  // Why the file system is not there; nothing when it is.
  [[nodiscard]] const std::optional<std::string> &problem() const {
    return problem_;
  }

private:
  FuseMount() {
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

  void mount() {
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

  // Long enough for a loaded machine or an emulator.
  static constexpr auto mount_deadline = std::chrono::seconds(30);
  std::string dir_;
  pid_t pid_ = -1;
  Fd messages_; // failing_fs's standard output and error
  std::optional<std::string> problem_;
};

// A locale that is not the C locale, and whose messages differ from its:
// de_DE.UTF-8, compiled by localedef from glibc's sources into the scratch
// directory, for LOCPATH to name. UTF-8, the catalogs' own encoding, needs
// no gconv module to translate, which a cross sysroot may lack. Made once per
// process, or why it could not be.
class ForeignLocale {
public:
  static constexpr const char *name = "de_DE.UTF-8";

  static const ForeignLocale &get() {
    static const ForeignLocale locale;
    return locale;
  }

  // The directory for LOCPATH.
  [[nodiscard]] const std::string &path() const { return path_; }
  [[nodiscard]] const std::optional<std::string> &problem() const {
    return problem_;
  }

private:
  ForeignLocale() {
    const Scratch &scratch = Scratch::get();
    if (scratch.problem()) {
      problem_ = scratch.problem();
      return;
    }
    path_ = scratch.dir() + "/locale";
    if (::mkdir(path_.c_str(), 0700) != 0) {
      problem_ = "mkdir " + path_ + ": " + std::strerror(errno);
      return;
    }
    const std::string log = scratch.dir() + "/localedef.log";
    // Status 1 is "warnings were issued": the locale is made all the same,
    // and the check below says whether it works.
    const int status = run_quietly(
        {"localedef", "-i", "de_DE", "-f", "UTF-8", path_ + "/" + name}, log);
    if (status != 0 && status != 1) {
      const Fd messages = open_file(log.c_str(), O_RDONLY);
      problem_ = "localedef could not make " + std::string(name) +
                 " (Debian: locales): " + read_all(messages.get());
      return;
    }
    check();
  }

  // The locale loads, and the C library speaks German in it. A child
  // process looks, since it sets LOCPATH, and glibc's newlocale keeps
  // what it read of it for ever.
  void check() {
    auto [reader, writer] = make_pipe();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("LOCPATH", path_.c_str(), 1);
      locale_t german = ::newlocale(LC_ALL_MASK, name, nullptr);
      const std::string text =
          german == nullptr
              ? std::string("newlocale: ") + std::strerror(errno)
              : std::string("strerror_l: ") + ::strerror_l(ENOSPC, german);
      const auto written = ::write(writer.get(), text.data(), text.size());
      ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    writer.reset();
    const std::string text = read_all(reader.get());
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || status != 0) {
      problem_ = "the check of " + std::string(name) + " failed";
    } else if (!text.starts_with("strerror_l: ")) {
      problem_ =
          std::string(name) + " that localedef made does not load: " + text;
    } else if (text == std::string("strerror_l: ") + std::strerror(ENOSPC)) {
      problem_ = "the C library's messages have no German translation here "
                 "(Debian: libc-l10n)";
    }
  }

  std::string path_;
  std::optional<std::string> problem_;
};

// The variables of a run in the foreign locale: every one that glibc
// reads, and LOCPATH for where it is.
std::vector<std::string> foreign_locale_variables() {
  std::vector<std::string> variables{"LOCPATH=" + ForeignLocale::get().path(),
                                     "LANGUAGE=de"};
  for (const char *variable :
       {"LC_ALL", "LANG", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE",
        "LC_MONETARY", "LC_MESSAGES", "LC_PAPER", "LC_NAME", "LC_ADDRESS",
        "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"}) {
    variables.push_back(std::string(variable) + "=" + ForeignLocale::name);
  }
  return variables;
}

// The child's three standard streams, and this side's ends of them.
struct Streams {
  Fd input;
  Fd input_writer; // held open, so that the child's stdin never ends
  Fd output;
  Fd out_reader;
  Fd held_reader;       // keeps a pipe open that nobody drains
  std::string out_path; // where output goes to a file
  bool scratch = false; // whether that file is this run's to remove
  Fd err_writer;
  Fd err_reader;
};

void open_input(Input input, Streams &streams) {
  switch (input) {
  case Input::dev_null:
    streams.input = open_file("/dev/null", O_RDONLY);
    break;
  case Input::closed:
    break;
  case Input::endless_pipe:
    std::tie(streams.input, streams.input_writer) = make_pipe();
    // Something to read, and a writer that stays open: a read would either
    // take these bytes or block for ever.
    EXPECT_EQ(::write(streams.input_writer.get(), "input\n", 6), 6);
    break;
  }
}

// A pipe whose reader stays but reads nothing, filled to the brim, with the
// writing end non-blocking: a write fails at once with EAGAIN.
void open_full_nonblocking_pipe(Streams &streams) {
  std::tie(streams.held_reader, streams.output) = make_pipe();
  const int writer = streams.output.get();
  const int flags = ::fcntl(writer, F_GETFL);
  ASSERT_EQ(::fcntl(writer, F_SETFL, flags | O_NONBLOCK), 0);
  const std::array<char, 4096> filler{};
  while (::write(writer, filler.data(), filler.size()) > 0) {
  }
  ASSERT_EQ(errno, EAGAIN);
  while (::write(writer, filler.data(), 1) > 0) {
  }
}

// Opens into far_end the far end of a terminal whose controlling side has
// gone, so that a write to it fails with EIO, as after a hang-up; or gives
// why this machine cannot: posix_openpt needs /dev/ptmx, and the far end
// needs devpts mounted, which a chroot may lack.
std::optional<std::string> open_hung_up_terminal(Fd &far_end) {
  const Fd controller(::posix_openpt(O_RDWR | O_NOCTTY));
  if (controller.get() < 0) {
    return std::string("posix_openpt: ") + std::strerror(errno);
  }
  const char *name = nullptr;
  if (::grantpt(controller.get()) != 0 || ::unlockpt(controller.get()) != 0 ||
      (name = ::ptsname(controller.get())) == nullptr) {
    return std::string("grantpt, unlockpt or ptsname: ") + std::strerror(errno);
  }
  far_end.reset(::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (far_end.get() < 0) {
    return std::string(name) + ": " + std::strerror(errno);
  }
  return std::nullopt;
}

void open_output(Output output, Streams &streams) {
  if (const char *name = fuse_file(output)) {
    streams.out_path = FuseMount::get().dir() + "/" + name;
    streams.output = open_file(streams.out_path.c_str(), O_WRONLY | O_TRUNC);
    return;
  }
  switch (output) {
  case Output::pipe:
    std::tie(streams.out_reader, streams.output) = make_pipe();
    break;
  case Output::file:
    streams.out_path = Scratch::get().dir() + "/out-XXXXXX";
    streams.output.reset(::mkostemp(streams.out_path.data(), O_CLOEXEC));
    ASSERT_GE(streams.output.get(), 0)
        << streams.out_path << ": " << std::strerror(errno);
    streams.scratch = true;
    break;
  case Output::closed:
    break;
  case Output::dev_full:
    streams.output = open_file("/dev/full", O_WRONLY);
    break;
  case Output::broken_pipe:
    streams.output = make_pipe().second; // the read end is closed on return
    break;
  case Output::full_nonblocking_pipe:
    open_full_nonblocking_pipe(streams);
    break;
  case Output::hung_up_terminal:
    if (const auto problem = open_hung_up_terminal(streams.output)) {
      ADD_FAILURE() << *problem;
    }
    break;
  default: // on failing_fs, above
    break;
  }
}

// The argument vector of one run, and its environment where it is not this
// process's own, with the strings they point into.
class Command {
public:
  // The pointers point into this object's own strings: no copy or move may
  // outlive it, or take them along.
  Command(const Command &) = delete;
  Command &operator=(const Command &) = delete;
  Command(Command &&) = delete;
  Command &operator=(Command &&) = delete;
  ~Command() = default;

  explicit Command(const Setup &setup) {
    args_.assign(emulator.begin(), emulator.end());
    if (!setup.empty_argv) {
      args_.emplace_back(program);
      args_.insert(args_.end(), setup.args.begin(), setup.args.end());
    }
    argv_ = pointers_into(args_);
    if (setup.env || setup.foreign_locale) {
      if (setup.env) {
        env_ = *setup.env;
      } else {
        // environ's one interface is a null-terminated array.
        for (char **variable = environ; *variable != nullptr;
             ++variable) { // NOLINT(*-pointer-arithmetic)
          env_.emplace_back(*variable);
        }
      }
      if (setup.foreign_locale) {
        // getenv takes the first of a name: the locale's replace the rest.
        const auto locale = foreign_locale_variables();
        const auto named_too = [&locale](const std::string &variable) {
          const auto name = variable.substr(0, variable.find('=') + 1);
          return std::any_of(locale.begin(), locale.end(),
                             [&name](const std::string &ours) {
                               return ours.starts_with(name);
                             });
        };
        std::erase_if(env_, named_too);
        env_.insert(env_.end(), locale.begin(), locale.end());
      }
      envp_ = pointers_into(env_);
    }
  }
  // Only async-signal-safe calls: this runs in the child after fork.
  void exec() const {
    const char *path = emulator.empty() ? program : emulator.front();
    if (envp_.empty()) {
      ::execv(path, argv_.data());
    } else {
      ::execve(path, argv_.data(), envp_.data());
    }
  }

private:
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::vector<char *> argv_;
  std::vector<char *> envp_; // empty: the child keeps this environment
};

// In the child between fork and exec: put from on target, or close target.
void place(int from, int target) {
  if (from < 0) {
    ::close(target);
  } else if (from == target) {
    ::fcntl(from, F_SETFD, 0);
  } else {
    ::dup2(from, target);
  }
}

// In the child: what a calling shell may have set before starting it. The
// program inherits ignored signals and limits across exec.
void set_limits_and_signals(const Setup &setup) {
  // No error is handled here: the test sees what the program then did.
  static_cast<void>(
      ::signal(SIGPIPE, setup.ignore_sigpipe ? SIG_IGN : SIG_DFL));
  static_cast<void>(
      ::signal(SIGXFSZ, setup.ignore_sigxfsz ? SIG_IGN : SIG_DFL));
  if (setup.file_size_limit) {
    const rlimit no_core{0, 0};
    static_cast<void>(::setrlimit(RLIMIT_CORE, &no_core));
    const rlimit limit{*setup.file_size_limit, *setup.file_size_limit};
    static_cast<void>(::setrlimit(RLIMIT_FSIZE, &limit));
  }
}

pid_t start(const Command &command, const Streams &streams,
            const Setup &setup) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    place(streams.input.get(), STDIN_FILENO);
    place(streams.output.get(), STDOUT_FILENO);
    place(streams.err_writer.get(), STDERR_FILENO);
    set_limits_and_signals(setup);
    command.exec();
    ::_exit(127);
  }
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
  }
  return pid;
}

int milliseconds_until(Clock::time_point give_up) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      give_up - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

// Drains stdout and stderr together, so neither pipe can fill and stall the
// program, until both are at end of file or time is up. poll skips an entry
// whose descriptor is negative: that marks one at end of file.
void drain(const Streams &streams, Outcome &outcome,
           Clock::time_point give_up) {
  std::array<pollfd, 2> entries{pollfd{streams.out_reader.get(), POLLIN, 0},
                                pollfd{streams.err_reader.get(), POLLIN, 0}};
  const std::array<std::string *, 2> sinks{&outcome.out, &outcome.err};
  const auto open = [&] {
    return std::any_of(entries.begin(), entries.end(),
                       [](const pollfd &entry) { return entry.fd >= 0; });
  };
  while (open() && milliseconds_until(give_up) > 0) {
    if (::poll(entries.data(), entries.size(), milliseconds_until(give_up)) <=
        0) {
      continue;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      pollfd &entry = entries.at(i);
      if (entry.fd < 0 || entry.revents == 0) {
        continue;
      }
      std::array<char, 4096> buffer{};
      const ssize_t got = ::read(entry.fd, buffer.data(), buffer.size());
      if (got > 0) {
        sinks.at(i)->append(buffer.data(), static_cast<std::size_t>(got));
        // A record socket gives one write(2) per read.
        if (i == 1 && outcome.err_writes) {
          ++*outcome.err_writes;
        }
      } else {
        entry.fd = -1;
      }
    }
  }
}

// Waits for the child, and kills it when time is up.
void reap(pid_t pid, Outcome &outcome, Clock::time_point give_up) {
  while (::waitpid(pid, &outcome.status, WNOHANG) == 0) {
    if (milliseconds_until(give_up) == 0) {
      outcome.timed_out = true;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &outcome.status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// What ended up in an output file, and what was left unread of the input.
void collect(Streams &streams, Outcome &outcome) {
  if (!streams.out_path.empty()) {
    const Fd file = open_file(streams.out_path.c_str(), O_RDONLY);
    outcome.out = read_all(file.get());
    if (streams.scratch) {
      ::unlink(streams.out_path.c_str());
    }
  }
  if (streams.input_writer.get() >= 0) {
    streams.input_writer.reset();
    outcome.unread_input = read_all(streams.input.get());
  }
}

Outcome run(const Setup &setup) {
  Outcome outcome;
  Streams streams;
  // A failure in these, an ASSERT included, leaves only the helper: stop
  // here too, rather than run the program on a half-built setup.
  open_input(setup.input, streams);
  if (testing::Test::HasFailure()) {
    return outcome;
  }
  open_output(setup.output, streams);
  if (testing::Test::HasFailure()) {
    return outcome;
  }
  if (auto records = make_record_pair()) {
    std::tie(streams.err_reader, streams.err_writer) = std::move(*records);
    outcome.err_writes = 0;
  } else {
    std::tie(streams.err_reader, streams.err_writer) = make_pipe();
  }
  const Command command(setup);

  const pid_t pid = start(command, streams, setup);
  if (pid < 0) {
    return outcome;
  }
  // Only the child holds the writing ends now, so end of file on them means
  // the child is done with them.
  streams.output.reset();
  streams.err_writer.reset();

  const auto give_up = Clock::now() + deadline;
  drain(streams, outcome, give_up);
  reap(pid, outcome, give_up);
  collect(streams, outcome);
  return outcome;
}

bool exited_with(const Outcome &outcome, int code) {
  return WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == code;
}

// Why a case cannot run here. The need names what this machine lacks for
// it; nothing where the platform, or the way the program is started, rules
// it out instead.
struct Unmet {
  const char *need;
  std::string reason;
};

// What TOTAL_REPORT_TEST_REQUIRE lists (comma-separated, as CI sets it)
// must be there: a case that lacks it fails instead of skipping.
bool required(const char *need) {
  const char *list = std::getenv("TOTAL_REPORT_TEST_REQUIRE");
  const std::string padded =
      "," + std::string(list != nullptr ? list : "") + ",";
  return padded.find("," + std::string(need) + ",") != std::string::npos;
}

std::optional<Unmet> cannot_set_up(const Setup &setup) {
  if (setup.empty_argv && !emulator.empty()) {
    return Unmet{nullptr,
                 "an emulator cannot start a program with no argument vector"};
  }
  if (cli_test_config::windows) {
    if (setup.args.size() > 1000) {
      return Unmet{nullptr,
                   "Windows limits a command line to 32767 characters"};
    }
    if (setup.file_size_limit || setup.output == Output::broken_pipe ||
        setup.output == Output::full_nonblocking_pipe ||
        setup.output == Output::hung_up_terminal) {
      return Unmet{nullptr,
                   "a POSIX case that a Windows program does not meet"};
    }
    if (setup.output == Output::fuse_close_edquot ||
        setup.output == Output::fuse_close_enospc ||
        setup.output == Output::fuse_close_eio) {
      return Unmet{
          nullptr,
          "wine does not pass the error of close(2) on to the program"};
    }
  }
  // The scratch directory is made for the cases that use it only: an
  // output file here, and in FuseMount and ForeignLocale, which report its
  // problem as theirs.
  if (setup.output == Output::file) {
    if (const auto &problem = Scratch::get().problem()) {
      return Unmet{"scratch", *problem};
    }
  }
  if (setup.output == Output::dev_full && ::access("/dev/full", W_OK) != 0) {
    return Unmet{"dev_full", "this system has no /dev/full"};
  }
  if (setup.output == Output::hung_up_terminal) {
    Fd far_end;
    if (auto problem = open_hung_up_terminal(far_end)) {
      return Unmet{"terminal", "no terminal can be opened here: " + *problem};
    }
  }
  if (fuse_file(setup.output) != nullptr) {
    if (const auto &problem = FuseMount::get().problem()) {
      return Unmet{"fuse", *problem};
    }
  }
  if (setup.foreign_locale) {
    if (const auto &problem = ForeignLocale::get().problem()) {
      return Unmet{"locale", *problem};
    }
  }
  return std::nullopt;
}

struct Named {
  const char *name;
  Setup setup;
};

// Each table's cases carry their own names, for the test names and output.
template <typename Case>
std::string case_name(const testing::TestParamInfo<Case> &info) {
  return info.param.name;
}

template <typename Case>
requires requires(const Case &one) { one.name; }
void PrintTo(const Case &one, std::ostream *out) { *out << one.name; }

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

// Whatever the arguments, environment and standard input, and wherever
// standard output goes, a run writes the one line and exits 0.
class WritesTheReport : public RunsACase<Named> {};

TEST_P(WritesTheReport, ExactlyAndNothingElse) {
  EXPECT_TRUE(exited_with(outcome(), 0)) << "wait status " << outcome().status;
  EXPECT_EQ(outcome().out, report());
  EXPECT_EQ(outcome().err, "");
  if (GetParam().setup.input == Input::endless_pipe) {
    EXPECT_EQ(outcome().unread_input, "input\n") << "standard input was read";
  }
}

std::vector<std::string> many_arguments() {
  std::vector<std::string> args(5000, "x");
  args.emplace_back(100000, 'a');
  return args;
}

// Besides the foreign locale, which the cases add to it.
std::vector<std::string> foreign_environment() {
  return {"POSIXLY_CORRECT=1",
          "TERM=dumb",
          "COLUMNS=3",
          "TOTAL=99",
          "PATH=/nonexistent",
          "HOME=/nonexistent",
          "GLIBC_TUNABLES=glibc.malloc.check=3"};
}

INSTANTIATE_TEST_SUITE_P(
    Runs, WritesTheReport,
    testing::Values(
        Named{"NoArguments", {}},
        Named{"OptionLikeArguments", {.args = {"--help", "--version", "-h"}}},
        Named{"OddArguments",
              {.args = {"", "-", "--", " ", "\n", "\xff\xfe", "Total = 99",
                        "%s%n%d"}}},
        Named{"ManyAndLongArguments", {.args = many_arguments()}},
        Named{"NoArgumentVector", {.empty_argv = true}},
        Named{"EmptyEnvironment", {.env = std::vector<std::string>{}}},
        Named{"ForeignEnvironment",
              {.env = foreign_environment(), .foreign_locale = true}},
        Named{"InputClosed", {.input = Input::closed}},
        Named{"InputAPipeThatNeverEnds", {.input = Input::endless_pipe}},
        Named{"OutputToAFile", {.output = Output::file}},
        Named{"OutputToAFileSigpipeIgnored",
              {.output = Output::file, .ignore_sigpipe = true}},
        Named{"OutputToAFuseFile", {.output = Output::fuse_works}},
        Named{"OutputToAFuseFileWithShortWrites",
              {.output = Output::fuse_short_writes}}),
    case_name<Named>);

struct Failure {
  const char *name;
  Setup setup;
  int error;             // the errno whose text the message carries
  std::string arrived{}; // what reached the output all the same
};

// When the line cannot be written, the run says why on standard error, in
// one line that names the program, and exits 1. An error that the write
// reported is reported once, and the close adds none of its own.
class ReportsAWriteError : public RunsACase<Failure> {};

TEST_P(ReportsAWriteError, OnStandardErrorWithStatus1) {
  EXPECT_TRUE(exited_with(outcome(), 1)) << "wait status " << outcome().status;
  EXPECT_EQ(outcome().err, std::string("total-report: write error: ") +
                               std::strerror(GetParam().error) + line_end());
  EXPECT_EQ(outcome().out, GetParam().arrived);
}

// The line leaves in one write(2), so that it stays whole among other
// processes' lines on a shared terminal or log.
TEST_P(ReportsAWriteError, InOneWrite) {
  if (!outcome().err_writes) {
    GTEST_SKIP() << "no record sockets (SOCK_SEQPACKET) here to count the "
                    "writes of standard error";
  }
  EXPECT_EQ(*outcome().err_writes, 1U) << "standard error: " << outcome().err;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ReportsAWriteError,
    testing::Values(
        Failure{"OutputClosed", {.output = Output::closed}, EBADF},
        Failure{"OutputDeviceFull", {.output = Output::dev_full}, ENOSPC},
        Failure{"OutputDeviceFullForeignEnvironment",
                {.env = foreign_environment(),
                 .foreign_locale = true,
                 .output = Output::dev_full},
                ENOSPC},
        Failure{"ReaderGoneSigpipeIgnored",
                {.output = Output::broken_pipe, .ignore_sigpipe = true},
                EPIPE},
        Failure{"OutputClosedNoArgumentVector",
                {.empty_argv = true, .output = Output::closed},
                EBADF},
        Failure{"FileSizeLimitSigxfszIgnored",
                {.output = Output::file,
                 .ignore_sigxfsz = true,
                 .file_size_limit = 4},
                EFBIG,
                "Tota"},
        Failure{"FullNonBlockingPipe",
                {.output = Output::full_nonblocking_pipe},
                EAGAIN},
        Failure{"HungUpTerminal", {.output = Output::hung_up_terminal}, EIO},
        // File systems that report a failed write only at close(2): the line
        // reached the server, but it did not keep it.
        Failure{"QuotaExceededAtClose",
                {.output = Output::fuse_close_edquot},
                EDQUOT,
                report()},
        Failure{"NoSpaceAtClose",
                {.output = Output::fuse_close_enospc},
                ENOSPC,
                report()},
        Failure{"IOErrorAtClose",
                {.output = Output::fuse_close_eio},
                EIO,
                report()},
        Failure{"WriteAndCloseBothFail",
                {.output = Output::fuse_full_and_over_quota},
                ENOSPC}),
    case_name<Failure>);

struct Killed {
  const char *name;
  Setup setup;
  int signal;
};

// A signal at its default action ends the run, as it ends any filter, and
// nothing is printed: SIGPIPE when the reader went away, SIGXFSZ at the
// file-size limit.
class EndsBySignal : public RunsACase<Killed> {};

TEST_P(EndsBySignal, AndPrintsNothing) {
  EXPECT_TRUE(WIFSIGNALED(outcome().status) &&
              WTERMSIG(outcome().status) == GetParam().signal)
      << "wait status " << outcome().status;
  EXPECT_EQ(outcome().err, "");
}

INSTANTIATE_TEST_SUITE_P(Runs, EndsBySignal,
                         testing::Values(Killed{"ReaderGone",
                                                {.output = Output::broken_pipe},
                                                SIGPIPE},
                                         Killed{"FileSizeLimit",
                                                {.output = Output::file,
                                                 .file_size_limit = 4},
                                                SIGXFSZ}),
                         case_name<Killed>);

// Windows has no SIGPIPE: a reader that went away fails the write, and that
// is reported like any other write error, whatever reason the C runtime
// gives for it.
TEST(ReaderGone, OnWindowsIsAWriteError) {
  if (!cli_test_config::windows) {
    GTEST_SKIP() << "on POSIX systems SIGPIPE ends the run";
  }
  const Outcome outcome = run({.output = Output::broken_pipe});
  ASSERT_FALSE(outcome.timed_out) << "still running after the deadline";
  EXPECT_TRUE(exited_with(outcome, 1)) << "wait status " << outcome.status;
  EXPECT_TRUE(outcome.err.starts_with("total-report: write error: ") &&
              outcome.err.ends_with(line_end()) &&
              outcome.err.find('\n') == outcome.err.size() - 1)
      << outcome.err;
}

} // namespace
