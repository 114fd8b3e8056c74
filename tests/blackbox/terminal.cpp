/*
 * Makes a pseudoterminal and hangs it up by closing its controlling side on return, while the
 * caller's far_end stays open.
 */
#include "terminal.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

namespace blackbox {

std::optional<std::string> open_hung_up_terminal(Fd &far_end) {
  const Fd controller(::posix_openpt(O_RDWR | O_NOCTTY));
  if (controller.get() < 0) {
    return std::string("posix_openpt: ") + std::strerror(errno);
  }
  // The far end can be opened only once it is granted and unlocked.
  if (::grantpt(controller.get()) != 0 || ::unlockpt(controller.get()) != 0) {
    return std::string("grantpt or unlockpt: ") + std::strerror(errno);
  }
  const char *name = ::ptsname(controller.get());
  if (name == nullptr) {
    return std::string("ptsname: ") + std::strerror(errno);
  }
  // O_NOCTTY keeps this terminal from becoming the test process's own.
  far_end.reset(::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (far_end.get() < 0) {
    return std::string(name) + ": " + std::strerror(errno);
  }
  return std::nullopt;
}

} // namespace blackbox
