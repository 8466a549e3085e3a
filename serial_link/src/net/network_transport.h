// SPDX-License-Identifier: MIT
// Network ports: rfc2217://HOST:PORT (Telnet COM Port Control) and
// socket://HOST:PORT (raw TCP), behind the same transport as a terminal.
#pragma once

#include <memory>
#include <string>

#include "transport.h"

namespace vardlink::net {

using posix::Transport;

// Connects to `url`. Null with errno set on failure; `error_context` then
// names what failed (HOST:PORT, or the URL itself when it is malformed).
std::unique_ptr<Transport> OpenNetworkTransport(const std::string& url, std::string& error_context);

}  // namespace vardlink::net
