// SPDX-License-Identifier: MIT
#include "network_transport.h"

#include <cerrno>
#include <memory>
#include <optional>

#include "net_url.h"
#include "rfc2217_transport.h"
#include "socket_transport.h"
#include "tcp_connect.h"

namespace vardlink::net {
namespace {

// What failed, and in brackets what the errno alone cannot say.
std::string Context(const std::string& what, const std::string& detail) {
  return detail.empty() ? what : what + " (" + detail + ")";
}

}  // namespace

// Parses, connects, then wraps the descriptor for the protocol; a step that fails returns a null
// transport with an error number and its context.
posix::OpenedTransport OpenNetworkTransport(const std::string& url) {
  std::string problem;
  const std::optional<NetUrl> parsed = ParseNetUrl(url, problem);
  if (!parsed) return {nullptr, {EINVAL, Context(url, problem)}};
  const TcpConnection connection = ConnectTcp(*parsed, kConnectTimeout);
  if (connection.fd < 0)
    return {nullptr, {connection.error, Context(parsed->endpoint, connection.lookup_problem)}};
  // The raw protocol has no Start step, so the transport is ready once connected.
  if (parsed->protocol != NetProtocol::kRfc2217)
    return {std::make_unique<SocketTransport>(connection.fd), {}};
  auto transport = std::make_unique<Rfc2217Transport>(connection.fd);
  if (const int error = transport->Start(); error != 0) {
    // Built before Close and before the return destroys the transport, since part of the text
    // comes from its Line().
    std::string context = Context(parsed->endpoint, transport->Line().Overflow());
    transport->Close();
    return {nullptr, {error, std::move(context)}};
  }
  // The explicit move is needed: inside braces a local unique_ptr would be copied, which does not
  // compile.
  return {std::move(transport), {}};
}

}  // namespace vardlink::net
