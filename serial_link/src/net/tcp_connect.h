// SPDX-License-Identifier: MIT
// The TCP connection under a network port.
#pragma once

#include <chrono>
#include <string>

#include "net_url.h"

namespace vardlink::net {

// The bound on one connect, over every address the host name has.
inline constexpr std::chrono::milliseconds kConnectTimeout{5000};

// A connected, non-blocking TCP socket, or why not.
struct TcpConnection {
  int fd = -1;    // at 3 or above
  int error = 0;  // the errno when fd is -1 (ETIMEDOUT after the time-out)
  // The resolver's own words when the name did not resolve ("Name or service
  // not known"), which the errno cannot say.
  std::string lookup_problem{};
};

TcpConnection ConnectTcp(const NetUrl& url, std::chrono::milliseconds timeout);

}  // namespace vardlink::net
