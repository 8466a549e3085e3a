// SPDX-License-Identifier: MIT
#include "net_url.h"

#include <cctype>
#include <string_view>

namespace vardlink::net {
namespace {

struct Scheme {
  std::string_view prefix;
  NetProtocol protocol;
};

// Prefixes must be in lower case, because StartsWithNoCase lowers only the other side.
constexpr Scheme kSchemes[] = {{"rfc2217://", NetProtocol::kRfc2217},
                               {"socket://", NetProtocol::kRaw}};

bool ParsePort(std::string_view text, uint16_t& port) {
  // Five digits keep value at 99999 or less, so it cannot overflow before the range check; "00080"
  // passes as 80.
  if (text.empty() || text.size() > 5) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsNetworkName(std::string_view name) {
  const size_t end = name.find("://");
  if (end == std::string_view::npos || end == 0) return false;
  for (size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (!std::isalpha(c) && !(i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'))) {
      return false;
    }
  }
  return true;
}

std::optional<NetUrl> ParseNetUrl(const std::string& url, std::string& problem) {
  const Scheme* scheme = nullptr;
  for (const Scheme& s : kSchemes) {
    if (StartsWithNoCase(url, s.prefix)) scheme = &s;
  }
  if (!scheme) {
    problem = "not rfc2217://HOST:PORT or socket://HOST:PORT";
    return std::nullopt;
  }
  NetUrl result;
  result.protocol = scheme->protocol;
  const std::string_view rest = std::string_view(url).substr(scheme->prefix.size());
  result.endpoint = std::string(rest);

  std::string_view host;
  std::string_view after_host;
  if (rest.starts_with('[')) {
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) {
      problem = "no ']' after the IPv6 address";
      return std::nullopt;
    }
    // For "[::1]:4001" close is 4, which gives host "::1" and after_host ":4001".
    host = rest.substr(1, close - 1);
    after_host = rest.substr(close + 1);
  } else {
    const size_t colon = rest.find(':');
    host = rest.substr(0, colon);
    // The colon stays in after_host, so "host" ends as "no port" while "host:" fails in ParsePort
    // on empty text.
    after_host = colon == std::string_view::npos ? std::string_view() : rest.substr(colon);
    // A second colon, as in "::1:4001", leaves host and port ambiguous. Testing this before the
    // empty host gives the more useful message.
    if (after_host.find(':', 1) != std::string_view::npos) {
      problem = "an IPv6 address goes in brackets";
      return std::nullopt;
    }
  }
  if (host.empty()) {
    problem = "no host";
    return std::nullopt;
  }
  if (host.find_first_of("/?#@[] ") != std::string_view::npos) {
    problem = "bad character in the host";
    return std::nullopt;
  }
  // Other text can stand here only after a bracket, as in "[::1]x:4001".
  if (!after_host.starts_with(':')) {
    problem = after_host.empty() ? "no port" : "text after the host";
    return std::nullopt;
  }
  if (!ParsePort(after_host.substr(1), result.port)) {
    problem = "the port is not a number from 1 to 65535";
    return std::nullopt;
  }
  result.host = std::string(host);
  return result;
}

}  // namespace vardlink::net
