#include "scratch.hpp"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace blackbox {

namespace {

int remove_entry(const char *path, const struct stat * /*attributes*/,
                 int /*kind*/, FTW * /*where*/) {
  static_cast<void>(::remove(path));
  return 0;
}

// Removes a tree, but never what is mounted in it: a file system that a
// killed run left mounted is not this harness's to empty.
void remove_tree(const std::string &path) {
  static_cast<void>(
      ::nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT));
}

} // namespace

const Scratch &Scratch::get() {
  static const Scratch scratch;
  return scratch;
}

Scratch::~Scratch() {
  if (made_) {
    remove_tree(dir_);
  }
}

Scratch::Scratch() {
  const char *tmpdir = std::getenv("TMPDIR");
  const std::string parent =
      tmpdir != nullptr && *tmpdir == '/' ? tmpdir : "/tmp";
  remove_those_of_dead_runs(parent);
  dir_ = parent + "/" + std::string(prefix) + std::to_string(::getpid());
  if (::mkdir(dir_.c_str(), 0700) != 0) {
    problem_ = "mkdir " + dir_ + ": " + std::strerror(errno);
    return;
  }
  made_ = true;
}

void Scratch::remove_those_of_dead_runs(const std::string &parent) {
  const std::unique_ptr<DIR, int (*)(DIR *)> entries(::opendir(parent.c_str()),
                                                     ::closedir);
  if (!entries) {
    return;
  }
  while (const dirent *entry = ::readdir(entries.get())) {
    const std::string_view name(static_cast<const char *>(entry->d_name));
    if (!name.starts_with(prefix)) {
      continue;
    }
    const std::string digits(name.substr(prefix.size()));
    char *end = nullptr;
    const long pid = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0' || pid <= 0) {
      continue;
    }
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      remove_tree(parent + "/" + std::string(name));
    }
  }
}

} // namespace blackbox
