// SPDX-License-Identifier: MIT
#include "posix_transport.h"

#include <string_view>

#include "net_transport.h"

namespace vardlink::posix {
namespace {

constexpr std::string_view kNetworkSchemes[] = {"rfc2217://", "socket://"};

bool IsNetworkName(const std::string& name) {
  for (std::string_view scheme : kNetworkSchemes) {
    if (name.starts_with(scheme)) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<Transport> OpenTransport(const std::string& name, std::string& error_context) {
  error_context.clear();
  if (IsNetworkName(name)) return OpenNetworkTransport(name, error_context);
  return OpenDeviceTransport(name, error_context);
}

}  // namespace vardlink::posix
