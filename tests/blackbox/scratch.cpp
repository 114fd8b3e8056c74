#include "scratch.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
  // Another run that cleans up between mkdtemp and the lock may take the
  // new directory for a dead run's, and remove it: then another is made.
  for (int tries = 0; tries < 10; ++tries) {
    std::string path = parent + "/" + std::string(prefix) + "XXXXXX";
    if (::mkdtemp(path.data()) == nullptr) {
      problem_ = "mkdtemp " + path + ": " + std::strerror(errno);
      return;
    }
    Fd lock = lock_dir(path, LOCK_EX);
    if (lock.get() < 0 && errno == ENOENT) {
      continue; // removed already
    }
    if (lock.get() < 0) {
      problem_ = "lock " + path + ": " + std::strerror(errno);
      remove_tree(path);
      return;
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(lock.get(), &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      dir_ = std::move(path);
      lock_ = std::move(lock);
      made_ = true;
      return;
    }
  }
  problem_ = "the scratch directories made in " + parent +
             " were each removed at once by another run";
}

// A directory that no live run holds locked is a dead run's: its own
// process, in whatever PID namespace, held the lock until it ended.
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
    const std::string path = parent + "/" + std::string(name);
    const Fd lock = lock_dir(path, LOCK_EX | LOCK_NB);
    if (lock.get() >= 0) {
      remove_tree(path);
    }
  }
}

Fd Scratch::lock_dir(const std::string &path, int how) {
  Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.get() >= 0 && ::flock(dir.get(), how) != 0) {
    const int reason = errno;
    dir.reset();
    errno = reason;
  }
  return dir;
}

} // namespace blackbox
