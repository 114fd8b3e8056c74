// A terminal that has hung up, for the case that writes to one.
#ifndef TOTAL_REPORT_BLACKBOX_TERMINAL_HPP
#define TOTAL_REPORT_BLACKBOX_TERMINAL_HPP

#include <optional>
#include <string>

#include "posix_io.hpp"

namespace blackbox {

// Opens into far_end the far end of a terminal whose controlling side has
// gone, so that a write to it fails with EIO, as after a hang-up; or gives
// why this machine cannot: posix_openpt needs /dev/ptmx, and the far end
// needs devpts mounted, which a chroot may lack.
// Where it cannot, the case skips (need "terminal").
std::optional<std::string> open_hung_up_terminal(Fd &far_end);

} // namespace blackbox

#endif
