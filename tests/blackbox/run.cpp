#include "run.hpp"

#include "cli_test_config.hpp"
#include "foreign_locale.hpp"
#include "fuse_mount.hpp"
#include "posix_io.hpp"
#include "scratch.hpp"
#include "terminal.hpp"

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
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>

namespace blackbox {

namespace {

using cli_test_config::emulator;
using cli_test_config::program;

// Long enough for a loaded machine or an emulator; a program that waits on
// its input never ends at all.
constexpr auto deadline = std::chrono::seconds(60);
using Clock = std::chrono::steady_clock;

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

// What the dynamic loader takes from the environment to put code of its own
// into a program: a test runner's preload (faketime, as reproducibility
// checks use) is the runner's, and would change what the program under test
// does, so the program does not inherit these. A case that names them in its
// own environment gets them.
constexpr std::array loader_injections{"LD_PRELOAD=", "LD_AUDIT="};

bool injects_code(std::string_view variable) {
  return std::any_of(
      loader_injections.begin(), loader_injections.end(),
      [variable](const char *name) { return variable.starts_with(name); });
}

// The environment that a case runs in where it gives none of its own: this
// process's, less what only the runner asked for.
std::vector<std::string> inherited_environment() {
  std::vector<std::string> variables;
  // environ's one interface is a null-terminated array.
  for (char **variable = environ; *variable != nullptr;
       ++variable) { // NOLINT(*-pointer-arithmetic)
    if (!injects_code(*variable)) {
      variables.emplace_back(*variable);
    }
  }
  return variables;
}

// The argument vector of one run and its environment, with the strings they
// point into.
class Command {
public:
  // The pointers point into this object's own strings: no copy or move may
  // outlive it, or take them along.
  Command(const Command &) = delete;
  Command &operator=(const Command &) = delete;
  Command(Command &&) = delete;
  Command &operator=(Command &&) = delete;
  ~Command() = default;

  explicit Command(const Setup &setup)
      : env_(setup.env ? *setup.env : inherited_environment()) {
    args_.assign(emulator.begin(), emulator.end());
    if (!setup.empty_argv) {
      args_.emplace_back(program);
      args_.insert(args_.end(), setup.args.begin(), setup.args.end());
    }
    argv_ = pointers_into(args_);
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
  // Only async-signal-safe calls: this runs in the child after fork.
  void exec() const {
    const char *path = emulator.empty() ? program : emulator.front();
    ::execve(path, argv_.data(), envp_.data());
  }

private:
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::vector<char *> argv_;
  std::vector<char *> envp_;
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

} // namespace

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

} // namespace blackbox
