// A model of total-report, linked dynamically whatever the program is:
// its behaviour, or that behaviour with one fault, chosen when it is built
// (TOTAL_REPORT_FAULT, a name of Fault). With a fault, it is a known-wrong
// program for the black-box checks to catch (wrong-programs, beside this
// file, names the check that must catch each and what it must say);
// without, a program that the runner's own checks can run where the
// program under test is no dynamic one.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace {

enum class Fault {
  none,                // as the program does
  exits_0_on_error,    // reports a failed write, and exits 0
  unchecked_close,     // leaves the close of standard output unchecked
  error_in_two_writes, // writes the error line in two pieces
  reads_input,         // reads a byte of standard input
  localized_errors,    // takes its locale, and so the error's words, from
                       // the environment
  ignores_sigpipe,     // ignores SIGPIPE: a reader gone is a write error
  two_lines,           // writes its line twice
  writes_to_stderr,    // says something on standard error
  exits_1,             // exits 1 after a run that went well
  hangs,               // never ends
};

constexpr Fault fault = Fault::TOTAL_REPORT_FAULT;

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

int main() {
  if (fault == Fault::ignores_sigpipe &&
      std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
    return 2;
  }
  if (fault == Fault::localized_errors) {
    static_cast<void>(std::setlocale(LC_ALL, ""));
  }
  if (fault == Fault::reads_input) {
    char byte = 0;
    static_cast<void>(::read(STDIN_FILENO, &byte, 1));
  }
  if (fault == Fault::hangs) {
    for (;;) {
      ::pause();
    }
  }
  if (fault == Fault::writes_to_stderr) {
    static_cast<void>(write_all(STDERR_FILENO, "starting\n"));
  }
  std::string report = "Total = 50\n";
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
