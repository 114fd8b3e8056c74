// A small FUSE file system for the black-box tests: a flat directory of
// files held in memory, each failing in its own way, so that a test can put
// the program's standard output on a real file whose write or close fails.
//
//   works            an ordinary file;
//   short-writes     takes at most 3 bytes per write(2);
//   close-edquot     close(2) fails with EDQUOT,
//   close-enospc     ... with ENOSPC,
//   close-eio        ... with EIO, as NFS and quotas report late errors;
//   full-and-over-quota
//                    write(2) fails with ENOSPC and close(2) with EDQUOT.
//
// Every file is opened for direct I/O, so that each write(2) of the program
// reaches this process as it is and the program sees the short counts; and
// close(2) is where the kernel sends FLUSH, whose error it returns.
//
// usage: failing_fs [FUSE options] MOUNTPOINT, e.g. failing_fs -f -s DIR.
// SIGTERM unmounts it and ends it. Where FAILING_FS_PARENT names the
// process that starts it, it gets SIGTERM when that process ends, however
// it ends, and does not start where that process has already gone.

// FUSE_USE_VERSION (the libfuse API) comes from the build.
#include <fuse3/fuse.h>

#include <sys/stat.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct File {
  std::string_view name;
  std::size_t max_write; // bytes taken per write(2)
  int write_error;       // errno of every write(2), or 0
  int close_error;       // errno of every close(2), or 0
  std::string content{};
};

constexpr std::size_t unlimited = static_cast<std::size_t>(-1);
constexpr std::size_t short_write = 3;

// One-threaded (-s): no call runs beside another, so nothing is locked.
std::array<File, 6> &files() {
  static std::array<File, 6> all{
      File{"works", unlimited, 0, 0},
      File{"short-writes", short_write, 0, 0},
      File{"close-edquot", unlimited, 0, EDQUOT},
      File{"close-enospc", unlimited, 0, ENOSPC},
      File{"close-eio", unlimited, 0, EIO},
      File{"full-and-over-quota", unlimited, ENOSPC, EDQUOT},
  };
  return all;
}

File *find(const char *path) {
  const std::string_view whole(path);
  if (!whole.starts_with('/')) {
    return nullptr;
  }
  const std::string_view name = whole.substr(1);
  for (File &file : files()) {
    if (file.name == name) {
      return &file;
    }
  }
  return nullptr;
}

int get_attributes(const char *path, struct stat *attributes,
                   fuse_file_info * /*info*/) {
  *attributes = {};
  if (std::string_view(path) == "/") {
    attributes->st_mode = S_IFDIR | 0755;
    attributes->st_nlink = 2;
    return 0;
  }
  const File *file = find(path);
  if (file == nullptr) {
    return -ENOENT;
  }
  attributes->st_mode = S_IFREG | 0666;
  attributes->st_nlink = 1;
  attributes->st_size = static_cast<off_t>(file->content.size());
  return 0;
}

int read_directory(const char *path, void *buffer, fuse_fill_dir_t fill,
                   off_t /*offset*/, fuse_file_info * /*info*/,
                   fuse_readdir_flags /*flags*/) {
  if (std::string_view(path) != "/") {
    return -ENOTDIR;
  }
  for (const char *entry : {".", ".."}) {
    fill(buffer, entry, nullptr, 0, fuse_fill_dir_flags{});
  }
  for (const File &file : files()) {
    const std::string name(file.name);
    fill(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags{});
  }
  return 0;
}

int open_file(const char *path, fuse_file_info *info) {
  if (find(path) == nullptr) {
    return -ENOENT;
  }
  info->direct_io = 1;
  return 0;
}

int truncate_file(const char *path, off_t size, fuse_file_info * /*info*/) {
  File *file = find(path);
  if (file == nullptr) {
    return -ENOENT;
  }
  file->content.resize(static_cast<std::size_t>(size));
  return 0;
}

int read_file(const char *path, char *buffer, std::size_t size, off_t offset,
              fuse_file_info * /*info*/) {
  const File *file = find(path);
  if (file == nullptr) {
    return -ENOENT;
  }
  const auto start =
      std::min(static_cast<std::size_t>(offset), file->content.size());
  const auto count = std::min(size, file->content.size() - start);
  file->content.copy(buffer, count, start);
  return static_cast<int>(count);
}

int write_file(const char *path, const char *data, std::size_t size,
               off_t offset, fuse_file_info * /*info*/) {
  File *file = find(path);
  if (file == nullptr) {
    return -ENOENT;
  }
  if (file->write_error != 0) {
    return -file->write_error;
  }
  const auto count = std::min(size, file->max_write);
  const auto start = static_cast<std::size_t>(offset);
  if (file->content.size() < start + count) {
    file->content.resize(start + count);
  }
  file->content.replace(start, count, data, count);
  return static_cast<int>(count);
}

int flush_file(const char *path, fuse_file_info * /*info*/) {
  const File *file = find(path);
  if (file == nullptr) {
    return -ENOENT;
  }
  return -file->close_error;
}

fuse_operations operations() {
  fuse_operations ops{};
  ops.getattr = get_attributes;
  ops.readdir = read_directory;
  ops.open = open_file;
  ops.truncate = truncate_file;
  ops.read = read_file;
  ops.write = write_file;
  ops.flush = flush_file;
  return ops;
}

} // namespace

int main(int argc, char *argv[]) {
#if defined(__linux__)
  if (const char *parent = std::getenv("FAILING_FS_PARENT")) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (std::to_string(::getppid()) != parent) {
      return 1;
    }
  }
#endif
  const fuse_operations ops = operations();
  return fuse_main(argc, argv, &ops, nullptr);
}
