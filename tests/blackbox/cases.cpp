// Black-box tests: each starts the built program as a separate process, with
// its standard streams and its arguments and environment set up as a shell
// or a calling program would, and checks the exact bytes it writes, its
// standard error and how it ends. A case is a row of one of the tables
// below: a Setup (run.hpp) and what the run must give, which derives from
// the program's texts here.

#include "cli_test_config.hpp"
#include "run.hpp"
#include "runs_a_case.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace blackbox {
namespace {

// The program's texts, as it writes them: the report, and the start of its
// error line, which the C library's text for the error completes. Lines
// end as the platform's default text mode ends them.
const char *line_end() { return cli_test_config::windows ? "\r\n" : "\n"; }
std::string report() { return std::string("Total = 50") + line_end(); }
constexpr const char *error_line_start = "total-report: write error: ";

// A file-size limit shorter than the report, and what of it gets through.
constexpr rlim_t short_limit = 4;
std::string report_cut_short() { return report().substr(0, short_limit); }

struct Named {
  const char *name;
  Setup setup;
};

// A case prints as its name in GoogleTest's messages.
template <typename Case>
requires requires(const Case &one) { one.name; }
void PrintTo(const Case &one, std::ostream *out) { *out << one.name; }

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
        // The options that a user tries first, each alone and all together.
        Named{"HelpOption", {.args = {"--help"}}},
        Named{"VersionOption", {.args = {"--version"}}},
        Named{"ShortHelpOption", {.args = {"-h"}}},
        Named{"OptionLikeArguments", {.args = {"--help", "--version", "-h"}}},
        Named{"OddArguments",
              {.args = {"", "-", "--", " ", "\n", "\xff\xfe", "Total = 99",
                        "%s%n%d"}}},
        Named{"ManyAndLongArguments", {.args = many_arguments()}},
        Named{"NoArgumentVector", {.empty_argv = true}},
        Named{"EmptyEnvironment", {.env = std::vector<std::string>{}}},
        Named{"ForeignEnvironment",
              {.env = foreign_environment(), .foreign_locale = true}},
        // What ssh brings from another machine: locales that are not
        // installed here (macOS sends LC_CTYPE=UTF-8). A program that took
        // its locale from them would fail to make it.
        Named{"LocaleNotInstalled",
              {.env = std::vector<std::string>{"LANG=xx_XX.UTF-8",
                                               "LC_ALL=xx_XX.UTF-8",
                                               "LC_CTYPE=UTF-8"}}},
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
  EXPECT_EQ(outcome().err, std::string(error_line_start) +
                               std::strerror(GetParam().error) + line_end());
  EXPECT_EQ(outcome().out, GetParam().arrived);
}

// The line leaves in one write(2), so that it stays whole among other
// processes' lines on a shared terminal or log.
TEST_P(ReportsAWriteError, InOneWrite) {
  const auto &writes = outcome().err_writes;
  if (!writes) {
    GTEST_SKIP() << "no record sockets (SOCK_SEQPACKET) here to count the "
                    "writes of standard error";
  }
  EXPECT_EQ(*writes, 1U) << "standard error: " << outcome().err;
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
                 .file_size_limit = short_limit},
                EFBIG,
                report_cut_short()},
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

INSTANTIATE_TEST_SUITE_P(
    Runs, EndsBySignal,
    testing::Values(
        Killed{"ReaderGone", {.output = Output::broken_pipe}, SIGPIPE},
        Killed{"FileSizeLimit",
               {.output = Output::file, .file_size_limit = short_limit},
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
  EXPECT_TRUE(outcome.err.starts_with(error_line_start) &&
              outcome.err.ends_with(line_end()) &&
              outcome.err.find('\n') == outcome.err.size() - 1)
      << outcome.err;
}

} // namespace
} // namespace blackbox
