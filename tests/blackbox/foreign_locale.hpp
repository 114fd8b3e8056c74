// A foreign locale, for the cases that run the program in one.
#ifndef TOTAL_REPORT_BLACKBOX_FOREIGN_LOCALE_HPP
#define TOTAL_REPORT_BLACKBOX_FOREIGN_LOCALE_HPP

#include <optional>
#include <string>
#include <vector>

namespace blackbox {

// A locale that is not the C locale, and whose messages differ from its:
// de_DE.UTF-8, compiled by localedef from glibc's sources into the scratch
// directory, for LOCPATH to name. UTF-8, the catalogs' own encoding, needs
// no gconv module to translate, which a cross sysroot may lack. Made once per
// process. Where it cannot be made or does not speak German (no localedef,
// no translated messages), the cases in it skip (need "locale"), giving
// problem().
class ForeignLocale {
public:
  static constexpr const char *name = "de_DE.UTF-8";

  static const ForeignLocale &get();

  // The directory for LOCPATH.
  [[nodiscard]] const std::string &path() const { return path_; }
  [[nodiscard]] const std::optional<std::string> &problem() const {
    return problem_;
  }

private:
  ForeignLocale();
  void check();

  std::string path_;
  std::optional<std::string> problem_;
};

// The variables of a run in the foreign locale: every one that glibc
// reads, and LOCPATH for where it is.
std::vector<std::string> foreign_locale_variables();

} // namespace blackbox

#endif
