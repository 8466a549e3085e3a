// SPDX-License-Identifier: MIT
#include "posix_port_name.h"

#include "messages.h"
#include "port_map.h"

namespace vardlink::posix {

// VARDLINK_COM<n> when set and not empty, else the user's port map, else the
// system's, else /dev/ttyS<n-1>. The maps are read anew at each open; lines
// they skip are shown once for the open.
std::string PortName(int port_number) {
  return port_map::ResolveForOpen(port_number, [](const std::string& text) { ShowError(text); })
      .device;
}

}  // namespace vardlink::posix
