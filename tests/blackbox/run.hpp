// One run of the program under test: a Setup, as a shell or a calling
// program would start it, and its Outcome, as the harness collects it.
#ifndef TOTAL_REPORT_BLACKBOX_RUN_HPP
#define TOTAL_REPORT_BLACKBOX_RUN_HPP

#include <sys/resource.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace blackbox {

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

// Starts the program as setup says, through the emulator where there is
// one, gathers what it writes until it ends or a deadline passes, and
// waits for it. A setup that fails fails the test, and the run is not made.
Outcome run(const Setup &setup);

bool exited_with(const Outcome &outcome, int code);

} // namespace blackbox

#endif
