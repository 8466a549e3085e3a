// SPDX-License-Identifier: MIT
#include "posix_transport.h"

#include "net_transport.h"
#include "net_url.h"

namespace vardlink::posix {
// Passes a port name to the network or the device opener, emptying the error context first so no
// old text remains.
std::unique_ptr<Transport> OpenTransport(const std::string& name, std::string& error_context) {
  error_context.clear();
  if (IsNetworkName(name)) return OpenNetworkTransport(name, error_context);
  return OpenDeviceTransport(name, error_context);
}

}  // namespace vardlink::posix
