// SPDX-License-Identifier: MIT
// Network ports: rfc2217://HOST:PORT (Telnet COM Port Control) and
// socket://HOST:PORT (raw TCP), behind the same transport as a terminal.
#pragma once

#include <string>

#include "transport.h"

namespace vardlink::net {

// Connects to `url` (bounded by kConnectTimeout over all the host's
// addresses) and starts its protocol. On failure the context names what
// failed: HOST:PORT, and what went wrong there when the errno cannot say it,
// or the URL itself when it is malformed.
posix::OpenedTransport OpenNetworkTransport(const std::string& url);

}  // namespace vardlink::net
