// Black-box tests: each starts the built program as a separate process, with
// its standard streams and its arguments and environment set up as a shell
// or a calling program would, and checks the exact bytes it writes, its
// standard error and how it ends.

#include "cli_test_config.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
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
  Input input = Input::dev_null;
  Output output = Output::pipe;
  bool ignore_sigpipe = false;
  bool ignore_sigxfsz = false;
  std::optional<rlim_t> file_size_limit{}; // in bytes
};

struct Outcome {
  std::string out; // what reached standard output, from a pipe or a file
  std::string err;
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
    if (!dir_.empty()) {
      ::rmdir(dir_.c_str());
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
    std::string dir = testing::TempDir() + "total-report-fuse-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) {
      problem_ = std::string("mkdtemp: ") + std::strerror(errno);
      return;
    }
    dir_ = dir;
    mount();
  }

  void mount() {
    auto [reader, writer] = make_pipe();
    messages_ = std::move(reader);
    pid_ = ::fork();
    if (pid_ == 0) {
#if defined(__linux__)
      // Unmounted even when this process dies without its destructor.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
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

// The far end of a terminal whose controlling side has gone: a write to it
// fails with EIO, as after a hang-up.
void open_hung_up_terminal(Streams &streams) {
  const Fd controller(::posix_openpt(O_RDWR | O_NOCTTY));
  ASSERT_GE(controller.get(), 0) << "posix_openpt: " << std::strerror(errno);
  ASSERT_EQ(::grantpt(controller.get()), 0);
  ASSERT_EQ(::unlockpt(controller.get()), 0);
  const char *name = ::ptsname(controller.get());
  ASSERT_NE(name, nullptr);
  streams.output = open_file(name, O_WRONLY | O_NOCTTY);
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
    streams.out_path = testing::TempDir() + "total-report-out-XXXXXX";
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
    open_hung_up_terminal(streams);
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
    if (setup.env) {
      env_ = *setup.env;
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
  static std::vector<char *> pointers_into(std::vector<std::string> &strings) {
    std::vector<char *> pointers;
    pointers.reserve(strings.size() + 1);
    for (auto &string : strings) {
      pointers.push_back(string.data());
    }
    pointers.push_back(nullptr);
    return pointers;
  }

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
  std::tie(streams.err_reader, streams.err_writer) = make_pipe();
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

// Why this platform, or this way of starting the program, cannot set up a
// run; nothing when it can.
std::optional<std::string> cannot_set_up(const Setup &setup) {
  if (setup.empty_argv && !emulator.empty()) {
    return "an emulator cannot start a program with no argument vector";
  }
  if (cli_test_config::windows) {
    if (setup.args.size() > 1000) {
      return "Windows limits a command line to 32767 characters";
    }
    if (setup.file_size_limit || setup.output == Output::broken_pipe ||
        setup.output == Output::full_nonblocking_pipe ||
        setup.output == Output::hung_up_terminal) {
      return "a POSIX case that a Windows program does not meet";
    }
    if (setup.output == Output::fuse_close_edquot ||
        setup.output == Output::fuse_close_enospc ||
        setup.output == Output::fuse_close_eio) {
      return "wine does not pass the error of close(2) on to the program";
    }
  }
  if (setup.output == Output::dev_full && ::access("/dev/full", W_OK) != 0) {
    return "this system has no /dev/full";
  }
  if (setup.output == Output::hung_up_terminal &&
      ::access("/dev/ptmx", R_OK | W_OK) != 0) {
    return "this system has no /dev/ptmx, so no terminals to open";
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
    const Setup &setup = this->GetParam().setup;
    if (const auto reason = cannot_set_up(setup)) {
      GTEST_SKIP() << *reason;
    }
    if (fuse_file(setup.output) != nullptr) {
      if (const auto &problem = FuseMount::get().problem()) {
        // CI sets this where the file system must work.
        const char *required = std::getenv("TOTAL_REPORT_TEST_REQUIRE_FUSE");
        if (required != nullptr && *required != '\0') {
          FAIL() << *problem;
        }
        GTEST_SKIP() << *problem;
      }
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

std::vector<std::string> foreign_environment() {
  return {"LC_ALL=de_DE.UTF-8",
          "LANG=ar_EG.UTF-8",
          "LANGUAGE=de",
          "LC_NUMERIC=de_DE",
          "POSIXLY_CORRECT=1",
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
        Named{"ForeignEnvironment", {.env = foreign_environment()}},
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

INSTANTIATE_TEST_SUITE_P(
    Runs, ReportsAWriteError,
    testing::Values(
        Failure{"OutputClosed", {.output = Output::closed}, EBADF},
        Failure{"OutputDeviceFull", {.output = Output::dev_full}, ENOSPC},
        Failure{"OutputDeviceFullForeignEnvironment",
                {.env = foreign_environment(), .output = Output::dev_full},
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
