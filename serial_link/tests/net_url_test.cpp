// SPDX-License-Identifier: MIT
// Network port names: the forms accepted, and a clear reason for the rest.
#include <gtest/gtest.h>

#include <utility>

#include "net_url.h"

namespace vardlink::net {
namespace {

TEST(NetUrl, AcceptedForms) {
  struct Case {
    const char* url;
    NetProtocol protocol;
    const char* host;
    uint16_t port;
    const char* endpoint;
  };
  // Ports 1 and 65535 are the two ends of the range, a zone such as "%eth0" stays part of the
  // host, and the scheme matches in upper or lower case.
  const Case cases[] = {
      {"rfc2217://till-3:2001", NetProtocol::kRfc2217, "till-3", 2001, "till-3:2001"},
      {"socket://192.168.1.20:4001", NetProtocol::kRaw, "192.168.1.20", 4001, "192.168.1.20:4001"},
      {"rfc2217://[::1]:7000", NetProtocol::kRfc2217, "::1", 7000, "[::1]:7000"},
      {"socket://[fe80::1%eth0]:1", NetProtocol::kRaw, "fe80::1%eth0", 1, "[fe80::1%eth0]:1"},
      {"rfc2217://shop.example.org:65535", NetProtocol::kRfc2217, "shop.example.org", 65535,
       "shop.example.org:65535"},
      {"RFC2217://till-3:2001", NetProtocol::kRfc2217, "till-3", 2001, "till-3:2001"},
      {"Socket://[::1]:7000", NetProtocol::kRaw, "::1", 7000, "[::1]:7000"},
  };
  for (const Case& c : cases) {
    std::string problem;
    const auto url = ParseNetUrl(c.url, problem);
    // Fatal, since the lines below dereference the result.
    ASSERT_TRUE(url) << c.url << ": " << problem;
    EXPECT_EQ(url->protocol, c.protocol) << c.url;
    EXPECT_EQ(url->host, c.host) << c.url;
    EXPECT_EQ(url->port, c.port) << c.url;
    EXPECT_EQ(url->endpoint, c.endpoint) << c.url;
  }
}

TEST(NetUrl, NetworkNamesAreTheOnesWithAScheme) {
  const std::pair<const char*, bool> cases[] = {
      {"rfc2217://till-3:2001", true}, {"RFC2217://till-3:2001", true},
      {"telnet://till-3:2001", true},  {"/dev/ttyUSB0", false},
      {"/tmp/a://b", false},           {"://till-3:2001", false},
  };
  for (const auto& [name, network] : cases) EXPECT_EQ(IsNetworkName(name), network) << name;
}

TEST(NetUrl, RefusedFormsSayWhy) {
  struct Case {
    const char* url;
    const char* problem;
  };
  // 65536 is one past what a uint16_t holds and must not wrap to 0. In "::1:2001" the port can't
  // be told from the address, hence the demand for brackets.
  const Case cases[] = {
      {"rfc2217://till-3", "no port"},
      {"rfc2217://till-3:", "the port is not a number from 1 to 65535"},
      {"socket://till-3:0", "the port is not a number from 1 to 65535"},
      {"socket://till-3:65536", "the port is not a number from 1 to 65535"},
      {"socket://till-3:20x1", "the port is not a number from 1 to 65535"},
      {"socket://till-3:2001/", "the port is not a number from 1 to 65535"},
      {"rfc2217://:2001", "no host"},
      {"rfc2217://[]:2001", "no host"},
      {"rfc2217://::1:2001", "an IPv6 address goes in brackets"},
      {"rfc2217://[::1:2001", "no ']' after the IPv6 address"},
      {"rfc2217://[::1]2001", "text after the host"},
      {"rfc2217://user@till-3:2001", "bad character in the host"},
      {"telnet://till-3:2001", "not rfc2217://HOST:PORT or socket://HOST:PORT"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(ParseNetUrl(c.url, problem)) << c.url;
    // The whole text is compared, so a reworded reason has to be changed here too.
    EXPECT_EQ(problem, c.problem) << c.url;
  }
}

}  // namespace
}  // namespace vardlink::net
