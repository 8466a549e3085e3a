// SPDX-License-Identifier: MIT
// The network port names: rfc2217://HOST:PORT and socket://HOST:PORT, where
// HOST is a name, an IPv4 address or an IPv6 address in brackets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vardlink::posix {

enum class NetProtocol : uint8_t { kRfc2217, kRaw };

struct NetUrl {
  NetProtocol protocol = NetProtocol::kRaw;
  std::string host;  // without brackets
  uint16_t port = 0;
  std::string endpoint;  // HOST:PORT as written, for error texts
};

// Parses `url`; on failure returns nothing and `problem` says what is wrong.
std::optional<NetUrl> ParseNetUrl(const std::string& url, std::string& problem);

}  // namespace vardlink::posix
