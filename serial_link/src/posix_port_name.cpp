// SPDX-License-Identifier: MIT
#include "posix_port_name.h"

#include "messages.h"
#include "trace.h"

namespace vardlink::posix {

// VARDLINK_COM<n> when set and not empty, else the user's port map, else the
// system's, else /dev/ttyS<n-1>. The maps are read anew at each open; lines
// they skip are shown once for the open.
port_map::Resolution PortName(int port_number) {
  const port_map::Resolution r =
      port_map::ResolveForOpen(port_number, [](const std::string& text) { ShowError(text); });
  if (trace::On()) {
    std::string from = port_map::OriginName(r.origin);
    if (!r.source.empty()) from += " " + r.source;
    trace::Line("port", "COM" + std::to_string(port_number) + " = " + r.device + " (" + from + ")");
  }
  return r;
}

}  // namespace vardlink::posix
