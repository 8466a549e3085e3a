// SPDX-License-Identifier: MIT
// Network ports are not built in: every URL is refused.
#include <cerrno>

#include "net_transport.h"

namespace vardlink::posix {

std::unique_ptr<Transport> OpenNetworkTransport(const std::string& url,
                                                std::string& error_context) {
  error_context = url;
  errno = EPROTONOSUPPORT;
  return nullptr;
}

}  // namespace vardlink::posix
