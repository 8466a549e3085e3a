// SPDX-License-Identifier: MIT
// The network port names: rfc2217://HOST:PORT and socket://HOST:PORT, where
// HOST is a name, an IPv4 address or an IPv6 address in brackets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vardlink::net {

enum class NetProtocol : uint8_t { kRfc2217, kRaw };

struct NetUrl {
  NetProtocol protocol = NetProtocol::kRaw;
  std::string host;  // without brackets
  uint16_t port = 0;
  std::string endpoint;  // HOST:PORT as written, for error texts
};

// Whether `name` names a network port rather than a device: it starts with a
// scheme ("rfc2217://", or any other, which ParseNetUrl then refuses).
bool IsNetworkName(std::string_view name);

// Parses `url` (the scheme in any case, as URLs allow); on failure returns nothing and `problem`
// says what is wrong.
std::optional<NetUrl> ParseNetUrl(const std::string& url, std::string& problem);

}  // namespace vardlink::net
