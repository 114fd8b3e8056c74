// A model of total-report, linked dynamically whatever the program is:
// its behaviour, or that behaviour with one fault, chosen by the name it
// is started by: wrong_program_FAULT, FAULT a name of Fault (one program,
// and a link of that name to it for each fault). With a fault, it is a
// known-wrong program for the black-box checks to catch (wrong-programs,
// beside this file, names the check that must catch each and what it must
// say); by any other name, a program that the runner's own checks can run
// where the program under test is no dynamic one. Started as
// wrong_program_ and no fault's name, it refuses to run.
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

enum class Fault {
  none,                // as the program does
  unknown,             // a name of no fault: a misspelt row refuses to run
  exits_0_on_error,    // reports a failed write, and exits 0
  unchecked_close,     // leaves the close of standard output unchecked
  error_in_two_writes, // writes the error line in two pieces
  reads_input,         // reads a byte of standard input
  localized_errors,    // takes its locale, and so the error's words, from
                       // the environment
  ignores_sigpipe,     // ignores SIGPIPE: a reader gone is a write error
  ignores_sigxfsz,     // ignores SIGXFSZ: a file too big is a write error
  two_lines,           // writes its line twice
  writes_to_stderr,    // says something on standard error
  exits_1,             // exits 1 after a run that went well
  hangs,               // never ends
  aborts,              // dies by SIGABRT before it writes
};

struct Named {
  std::string_view name;
  Fault fault;
};
constexpr std::array faults{
    Named{"exits_0_on_error", Fault::exits_0_on_error},
    Named{"unchecked_close", Fault::unchecked_close},
    Named{"error_in_two_writes", Fault::error_in_two_writes},
    Named{"reads_input", Fault::reads_input},
    Named{"localized_errors", Fault::localized_errors},
    Named{"ignores_sigpipe", Fault::ignores_sigpipe},
    Named{"ignores_sigxfsz", Fault::ignores_sigxfsz},
    Named{"two_lines", Fault::two_lines},
    Named{"writes_to_stderr", Fault::writes_to_stderr},
    Named{"exits_1", Fault::exits_1},
    Named{"hangs", Fault::hangs},
    Named{"aborts", Fault::aborts},
};

// The fault that the name started by names, wherever the file lies.
Fault fault_of(std::string_view started_as) {
  constexpr std::string_view prefix = "wrong_program_";
  const std::size_t slash = started_as.rfind('/');
  if (slash != std::string_view::npos) {
    started_as.remove_prefix(slash + 1);
  }
  if (!started_as.starts_with(prefix)) {
    return Fault::none;
  }
  started_as.remove_prefix(prefix.size());
  for (const Named &named : faults) {
    if (named.name == started_as) {
      return named.fault;
    }
  }
  return Fault::unknown;
}

// Ignores the signal that the fault ignores, if any; false where it could
// not.
bool ignore_signals_of(Fault fault) {
  if (fault == Fault::ignores_sigpipe) {
    return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  }
  if (fault == Fault::ignores_sigxfsz) {
    return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  }
  return true;
}

bool write_all(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  const Fault fault =
      argc > 0 && *argv != nullptr ? fault_of(*argv) : Fault::none;
  if (fault == Fault::unknown) {
    static_cast<void>(write_all(
        STDERR_FILENO, "model_program: started by the name of no fault\n"));
    return 125;
  }
  if (!ignore_signals_of(fault)) {
    return 2;
  }
  if (fault == Fault::localized_errors) {
    static_cast<void>(std::setlocale(LC_ALL, ""));
  }
  if (fault == Fault::reads_input) {
    char byte = 0;
    if (::read(STDIN_FILENO, &byte, 1) < 0) {
      return 2;
    }
  }
  if (fault == Fault::aborts) {
    // Without a core file, which would be the run's leftover.
    const rlimit no_core{0, 0};
    static_cast<void>(::setrlimit(RLIMIT_CORE, &no_core));
    std::abort();
  }
  if (fault == Fault::hangs) {
    for (;;) {
      ::pause();
    }
  }
  if (fault == Fault::writes_to_stderr) {
    static_cast<void>(write_all(STDERR_FILENO, "starting\n"));
  }
  std::string report = TOTAL_REPORT_LINE "\n";
  if (fault == Fault::two_lines) {
    report += report;
  }
  int error = 0;
  if (!write_all(STDOUT_FILENO, report)) {
    error = errno;
  }
  if (::close(STDOUT_FILENO) != 0 && error == 0 &&
      fault != Fault::unchecked_close) {
    error = errno;
  }
  if (error == 0) {
    return fault == Fault::exits_1 ? 1 : 0;
  }
  const std::string_view start = "total-report: write error: ";
  const std::string reason = std::string(std::strerror(error)) + "\n";
  if (fault == Fault::error_in_two_writes) {
    static_cast<void>(write_all(STDERR_FILENO, start) &&
                      write_all(STDERR_FILENO, reason));
  } else {
    static_cast<void>(write_all(STDERR_FILENO, std::string(start) + reason));
  }
  return fault == Fault::exits_0_on_error ? 0 : 1;
}
