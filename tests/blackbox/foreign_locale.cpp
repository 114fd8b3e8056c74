/*
 * Compiles a German locale into the scratch directory once per process, proves it in a child
 * process, and turns it into environment settings for a run. Each step that fails leaves its
 * reason in problem_ and ends the construction, so an empty problem_ means that check() passed.
 * foreign_locale_variables() does not consult problem(), which is left to its caller.
 */
#include "foreign_locale.hpp"

#include "posix_io.hpp"
#include "scratch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace blackbox {

const ForeignLocale &ForeignLocale::get() {
  static const ForeignLocale locale;
  return locale;
}

ForeignLocale::ForeignLocale() {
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
void ForeignLocale::check() {
  auto [reader, writer] = make_pipe();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("LOCPATH", path_.c_str(), 1);
    locale_t german = ::newlocale(LC_ALL_MASK, name, nullptr);
    // The prefix tells the parent which call the text came from, so a load failure is not taken
    // for a translation.
    const std::string text =
        german == nullptr
            ? std::string("newlocale: ") + std::strerror(errno)
            : std::string("strerror_l: ") + ::strerror_l(ENOSPC, german);
    const auto written = ::write(writer.get(), text.data(), text.size());
    ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  // A pipe reports its end only once every write end is closed, this process's copy included.
  writer.reset();
  const std::string text = read_all(reader.get());
  int status = 0;
  // A failed fork must not reach waitpid, where -1 would mean any child. A nonzero status covers
  // both a signal and a failed write.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || status != 0) {
    problem_ = "the check of " + std::string(name) + " failed";
  } else if (!text.starts_with("strerror_l: ")) {
    problem_ =
        std::string(name) + " that localedef made does not load: " + text;
  } else if (text == std::string("strerror_l: ") + std::strerror(ENOSPC)) {
    // The locale loaded, but ENOSPC reads the same as in this process, such as "No space left on
    // device".
    problem_ = "the C library's messages have no German translation here "
               "(Debian: libc-l10n)";
  }
}

std::vector<std::string> foreign_locale_variables() {
  // In a locale other than C, gettext picks its catalogs by LANGUAGE before LC_MESSAGES.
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

} // namespace blackbox
