// SPDX-License-Identifier: MIT
#include "posix_port_name.h"

namespace vardlink::posix {

// VARDLINK_COM<n> when set and not empty, else the user's port map, else the
// system's, else /dev/ttyS<n-1>. The maps are read anew at each open.
port_map::Resolution PortName(int port_number, std::string& problems) {
  problems.clear();
  return port_map::ResolveForOpen(port_number, [&](const std::string& text) { problems = text; });
}

}  // namespace vardlink::posix
