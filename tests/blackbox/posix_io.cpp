/*
 * Makes the descriptors that a run's streams are built from, reads them to their end, and runs
 * helper programs. Fd owns each new descriptor, and close-on-exec keeps it out of children that
 * are not given it. A pipe or file that cannot be opened fails the test without stopping it and
 * comes back negative, so callers check for that themselves.
 */
#include "posix_io.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace blackbox {

// A socketpair that fails at run time gives nothing too; run() then takes a plain pipe and leaves
// the writes uncounted.
std::optional<std::pair<Fd, Fd>> make_record_pair() {
#if defined(SOCK_SEQPACKET) && defined(SOCK_CLOEXEC)
  std::array<int, 2> ends{-1, -1};
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data()) ==
      0) {
    return std::pair<Fd, Fd>{Fd(ends[0]), Fd(ends[1])};
  }
#endif
  return std::nullopt;
}

// pipe2 would set close-on-exec atomically, but it is not everywhere, and
// the test runner starts no other thread that could fork in between.
std::pair<Fd, Fd> make_pipe() {
  std::array<int, 2> ends{-1, -1};
  if (::pipe(ends.data()) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  // Owned before the flags are set, so both ends get closed whatever fcntl does.
  std::pair<Fd, Fd> pipe{Fd(ends[0]), Fd(ends[1])};
  for (const int end : ends) {
    if (::fcntl(end, F_SETFD, FD_CLOEXEC) != 0) {
      ADD_FAILURE() << "fcntl: " << std::strerror(errno);
    }
  }
  return pipe;
}

Fd open_file(const char *path, int flags) {
  Fd file(::open(path, flags | O_CLOEXEC));
  if (file.get() < 0) {
    ADD_FAILURE() << path << ": " << std::strerror(errno);
  }
  return file;
}

std::string read_all(int from) {
  std::string text;
  std::array<char, 4096> buffer{};
  ssize_t got = 0;
  // An error ends the loop as end of file does, keeping what came before. On a pipe this blocks
  // until the last writer closes.
  while ((got = ::read(from, buffer.data(), buffer.size())) > 0) {
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return text;
}

std::vector<char *> pointers_into(std::vector<std::string> &strings) {
  std::vector<char *> pointers;
  pointers.reserve(strings.size() + 1);
  for (auto &string : strings) {
    pointers.push_back(string.data());
  }
  // Two strings give three pointers. They hold only while the strings are neither resized, moved
  // nor destroyed.
  pointers.push_back(nullptr);
  return pointers;
}

int run_quietly(std::vector<std::string> args, const std::string &log) {
  posix_spawn_file_actions_t actions{};
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the order added: standard error must follow standard output's open to
  // share the log.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char *> argv = pointers_into(args);
  pid_t pid = -1;
  const int failed =
      posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (failed != 0 || ::waitpid(pid, &status, 0) != pid) {
    return -1;
  }
  // A helper ended by a signal gives -1 as well.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace blackbox
