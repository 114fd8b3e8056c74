#include "skip_rules.hpp"

#include "cli_test_config.hpp"
#include "foreign_locale.hpp"
#include "fuse_mount.hpp"
#include "posix_io.hpp"
#include "scratch.hpp"
#include "terminal.hpp"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>

namespace blackbox {

using cli_test_config::emulator;

bool required(const char *need) {
  const char *set = std::getenv("TOTAL_REPORT_TEST_REQUIRE");
  std::string_view list = set != nullptr ? set : "";
  for (;;) {
    const auto comma = list.find(',');
    if (list.substr(0, comma) == need) {
      return true;
    }
    if (comma == std::string_view::npos) {
      return false;
    }
    list.remove_prefix(comma + 1);
  }
}

namespace {

// Each rule says why a setup cannot run here, or nothing where it can. One
// rule for each platform, emulator or real part, so that a new one is one
// more function in the table below.
using Rule = std::optional<Unmet> (*)(const Setup &);

std::optional<Unmet> emulator_rules(const Setup &setup) {
  if (setup.empty_argv && !emulator.empty()) {
    return Unmet{nullptr,
                 "an emulator cannot start a program with no argument vector"};
  }
  return std::nullopt;
}

std::optional<Unmet> windows_rules(const Setup &setup) {
  if (!cli_test_config::windows) {
    return std::nullopt;
  }
  if (setup.args.size() > 1000) {
    return Unmet{nullptr, "Windows limits a command line to 32767 characters"};
  }
  if (setup.file_size_limit || setup.output == Output::broken_pipe ||
      setup.output == Output::full_nonblocking_pipe ||
      setup.output == Output::hung_up_terminal) {
    return Unmet{nullptr, "a POSIX case that a Windows program does not meet"};
  }
  if (setup.output == Output::fuse_close_edquot ||
      setup.output == Output::fuse_close_enospc ||
      setup.output == Output::fuse_close_eio) {
    return Unmet{nullptr,
                 "wine does not pass the error of close(2) on to the program"};
  }
  return std::nullopt;
}

// The scratch directory is made for the cases that use it only: an output
// file here, and in FuseMount and ForeignLocale, which report its problem
// as theirs.
std::optional<Unmet> scratch_rule(const Setup &setup) {
  if (setup.output == Output::file) {
    if (const auto &problem = Scratch::get().problem()) {
      return Unmet{"scratch", *problem};
    }
  }
  return std::nullopt;
}

std::optional<Unmet> dev_full_rule(const Setup &setup) {
  if (setup.output == Output::dev_full && ::access("/dev/full", W_OK) != 0) {
    return Unmet{"dev_full", "this system has no /dev/full"};
  }
  return std::nullopt;
}

std::optional<Unmet> terminal_rule(const Setup &setup) {
  if (setup.output == Output::hung_up_terminal) {
    Fd far_end;
    if (auto problem = open_hung_up_terminal(far_end)) {
      return Unmet{"terminal", "no terminal can be opened here: " + *problem};
    }
  }
  return std::nullopt;
}

std::optional<Unmet> fuse_rule(const Setup &setup) {
  if (fuse_file(setup.output) != nullptr) {
    if (const auto &problem = FuseMount::get().problem()) {
      return Unmet{"fuse", *problem};
    }
  }
  return std::nullopt;
}

std::optional<Unmet> locale_rule(const Setup &setup) {
  if (setup.foreign_locale) {
    if (const auto &problem = ForeignLocale::get().problem()) {
      return Unmet{"locale", *problem};
    }
  }
  return std::nullopt;
}

// What the platform and the emulator rule out comes first: there, a need
// that the machine lacks is not worth reporting.
constexpr std::array<Rule, 7> rules{emulator_rules, windows_rules, scratch_rule,
                                    dev_full_rule,  terminal_rule, fuse_rule,
                                    locale_rule};

} // namespace

std::optional<Unmet> cannot_set_up(const Setup &setup) {
  for (const Rule rule : rules) {
    if (auto unmet = rule(setup)) {
      return unmet;
    }
  }
  return std::nullopt;
}

} // namespace blackbox
