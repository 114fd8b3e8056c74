// Black-box tests: each starts the built program as a separate process, with
// its standard streams and its arguments and environment set up as a shell
// or a calling program would, and checks the exact bytes it writes, its
// standard error and how it ends.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include <thread>
#include <utility>
#include <vector>

extern char **environ;

namespace {

constexpr const char *program = TOTAL_REPORT_PROGRAM;
constexpr const char *report = "Total = 50\n";

enum class Input { dev_null, closed, endless_pipe };
enum class Output { pipe, file, closed, dev_full, broken_pipe };

struct Setup {
  std::vector<std::string> args{};               // after argv[0]
  bool empty_argv = false;                       // argc == 0
  std::optional<std::vector<std::string>> env{}; // unset: this process's own
  Input input = Input::dev_null;
  Output output = Output::pipe;
  bool ignore_sigpipe = false;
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
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd &operator=(Fd &&other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  ~Fd() { reset(); }
  [[nodiscard]] int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = fd;
  }

private:
  int fd_ = -1;
};

std::pair<Fd, Fd> make_pipe() {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << std::strerror(errno);
  }
  return {Fd(ends[0]), Fd(ends[1])};
}

std::string read_all(int fd) {
  std::string text;
  std::array<char, 4096> buffer{};
  ssize_t got = 0;
  while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return text;
}

// In the child between fork and exec: put fd on target, or close target.
void place(int fd, int target) {
  if (fd < 0) {
    ::close(target);
  } else if (fd == target) {
    ::fcntl(fd, F_SETFD, 0);
  } else {
    ::dup2(fd, target);
  }
}

// Long enough for a loaded machine; a program that waits on its input
// never ends at all.
constexpr auto deadline = std::chrono::seconds(20);

Outcome run(const Setup &setup) {
  Outcome outcome;

  Fd input;
  Fd input_writer;
  if (setup.input == Input::dev_null) {
    input.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  } else if (setup.input == Input::endless_pipe) {
    std::tie(input, input_writer) = make_pipe();
    // Something to read, and a writer that stays open: a read would either
    // take these bytes or block for ever.
    EXPECT_EQ(::write(input_writer.get(), "input\n", 6), 6);
  }

  Fd out_reader;
  Fd output;
  std::string out_path;
  switch (setup.output) {
  case Output::pipe:
    std::tie(out_reader, output) = make_pipe();
    break;
  case Output::file: {
    out_path = testing::TempDir() + "total-report-out-XXXXXX";
    output.reset(::mkostemp(out_path.data(), O_CLOEXEC));
    break;
  }
  case Output::closed:
    break;
  case Output::dev_full:
    output.reset(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    break;
  case Output::broken_pipe:
    output = make_pipe().second; // the read end is closed on return
    break;
  }
  auto [err_reader, err_writer] = make_pipe();

  std::vector<std::string> strings;
  if (!setup.empty_argv) {
    strings.emplace_back(program);
    strings.insert(strings.end(), setup.args.begin(), setup.args.end());
  }
  std::vector<char *> argv;
  for (auto &s : strings) {
    argv.push_back(s.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> env_strings =
      setup.env.value_or(std::vector<std::string>{});
  std::vector<char *> envp;
  for (auto &s : env_strings) {
    envp.push_back(s.data());
  }
  envp.push_back(nullptr);
  char **child_env = setup.env ? envp.data() : environ;

  const pid_t pid = ::fork();
  if (pid == 0) {
    place(input.get(), STDIN_FILENO);
    place(output.get(), STDOUT_FILENO);
    place(err_writer.get(), STDERR_FILENO);
    ::signal(SIGPIPE, setup.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    ::execve(program, argv.data(), child_env);
    ::_exit(127);
  }
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return outcome;
  }
  output.reset();
  err_writer.reset();

  const auto give_up = std::chrono::steady_clock::now() + deadline;
  const auto left_ms = [&] {
    return static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(
               give_up - std::chrono::steady_clock::now())
               .count()));
  };

  // Drain stdout and stderr together, so neither pipe can fill and stall the
  // program, until both are at end of file or time is up.
  std::array<pollfd, 2> fds{pollfd{out_reader.get(), POLLIN, 0},
                            pollfd{err_reader.get(), POLLIN, 0}};
  std::array<std::string *, 2> sinks{&outcome.out, &outcome.err};
  while ((fds[0].fd >= 0 || fds[1].fd >= 0) && left_ms() > 0) {
    if (::poll(fds.data(), fds.size(), left_ms()) <= 0) {
      continue;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd >= 0 && fds[i].revents != 0) {
        std::array<char, 4096> buffer{};
        const ssize_t got = ::read(fds[i].fd, buffer.data(), buffer.size());
        if (got > 0) {
          sinks[i]->append(buffer.data(), static_cast<std::size_t>(got));
        } else {
          fds[i].fd = -1;
        }
      }
    }
  }
  while (::waitpid(pid, &outcome.status, WNOHANG) == 0) {
    if (left_ms() == 0) {
      outcome.timed_out = true;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &outcome.status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  if (!out_path.empty()) {
    Fd file(::open(out_path.c_str(), O_RDONLY | O_CLOEXEC));
    outcome.out = read_all(file.get());
    ::unlink(out_path.c_str());
  }
  if (input_writer.get() >= 0) {
    input_writer.reset();
    outcome.unread_input = read_all(input.get());
  }
  return outcome;
}

bool exited_with(const Outcome &outcome, int code) {
  return WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == code;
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

void PrintTo(const Named &named, std::ostream *out) { *out << named.name; }

// Whatever the arguments, environment and standard input, and wherever
// standard output goes, a run writes the one line and exits 0.
class WritesTheReport : public testing::TestWithParam<Named> {};

TEST_P(WritesTheReport, ExactlyAndNothingElse) {
  const Outcome outcome = run(GetParam().setup);
  ASSERT_FALSE(outcome.timed_out) << "still running after the deadline";
  EXPECT_TRUE(exited_with(outcome, 0)) << "wait status " << outcome.status;
  EXPECT_EQ(outcome.out, report);
  EXPECT_EQ(outcome.err, "");
  if (GetParam().setup.input == Input::endless_pipe) {
    EXPECT_EQ(outcome.unread_input, "input\n") << "standard input was read";
  }
}

std::vector<std::string> many_arguments() {
  std::vector<std::string> args(5000, "x");
  args.emplace_back(100000, 'a');
  return args;
}

const std::vector<std::string> foreign_environment{
    "LC_ALL=de_DE.UTF-8",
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
        Named{"ForeignEnvironment", {.env = foreign_environment}},
        Named{"InputClosed", {.input = Input::closed}},
        Named{"InputAPipeThatNeverEnds", {.input = Input::endless_pipe}},
        Named{"OutputToAFile", {.output = Output::file}},
        Named{"OutputToAFileSigpipeIgnored",
              {.output = Output::file, .ignore_sigpipe = true}}),
    case_name<Named>);

struct Failure {
  const char *name;
  Setup setup;
  const char *message;
};

void PrintTo(const Failure &failure, std::ostream *out) {
  *out << failure.name;
}

// When the line cannot be written, the run says why on standard error, in
// one line that names the program, and exits 1.
class ReportsAWriteError : public testing::TestWithParam<Failure> {};

TEST_P(ReportsAWriteError, OnStandardErrorWithStatus1) {
  const Outcome outcome = run(GetParam().setup);
  ASSERT_FALSE(outcome.timed_out) << "still running after the deadline";
  EXPECT_TRUE(exited_with(outcome, 1)) << "wait status " << outcome.status;
  EXPECT_EQ(outcome.err, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ReportsAWriteError,
    testing::Values(
        Failure{"OutputClosed",
                {.output = Output::closed},
                "total-report: write error: Bad file descriptor\n"},
        Failure{"OutputDeviceFull",
                {.output = Output::dev_full},
                "total-report: write error: No space left on device\n"},
        Failure{"OutputDeviceFullForeignEnvironment",
                {.env = foreign_environment, .output = Output::dev_full},
                "total-report: write error: No space left on device\n"},
        Failure{"ReaderGoneSigpipeIgnored",
                {.output = Output::broken_pipe, .ignore_sigpipe = true},
                "total-report: write error: Broken pipe\n"},
        Failure{"OutputClosedNoArgumentVector",
                {.empty_argv = true, .output = Output::closed},
                "total-report: write error: Bad file descriptor\n"}),
    case_name<Failure>);

// With SIGPIPE at its default action, a reader that went away ends the
// program by that signal, as it ends any filter, and nothing is printed.
TEST(ReaderGone, SigpipeEndsTheRun) {
  const Outcome outcome = run({.output = Output::broken_pipe});
  ASSERT_FALSE(outcome.timed_out) << "still running after the deadline";
  EXPECT_TRUE(WIFSIGNALED(outcome.status) &&
              WTERMSIG(outcome.status) == SIGPIPE)
      << "wait status " << outcome.status;
  EXPECT_EQ(outcome.err, "");
}

} // namespace
