// SPDX-License-Identifier: MIT
#include "tcp_connect.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "poll_deadline.h"
#include "posix_files.h"

namespace vardlink::net {
namespace {

// getaddrinfo's failures as errno values, for the one error text.
int ResolveError(int code) {
  switch (code) {
    case EAI_SYSTEM:
      // The cause is in errno here, so it is read before another call can change it.
      return errno;
    case EAI_AGAIN:
      return EAGAIN;
    case EAI_MEMORY:
      return ENOMEM;
    default:
      return ENXIO;  // "No such device or address": the name is unknown
  }
}

// One address: 0 connected, else the errno of the failure.
int ConnectOne(int fd, const addrinfo& a, posix::Clock::time_point deadline) {
  if (connect(fd, a.ai_addr, a.ai_addrlen) == 0) return 0;
  // An interrupted connect carries on in the background just like one in progress, so both wait
  // below for the outcome.
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  pollfd p{fd, POLLOUT, 0};
  const int n = posix::PollUntil(&p, 1, deadline);
  if (n < 0) return errno;
  if (n == 0) return ETIMEDOUT;
  int error = 0;
  socklen_t size = sizeof error;
  // The socket becomes writable on failure as well as success; SO_ERROR tells which, with 0 for
  // connected.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

}  // namespace

TcpConnection ConnectTcp(const NetUrl& url, std::chrono::milliseconds timeout) {
  // Taken before the lookup, so time spent resolving the name is deducted from the time left to
  // connect.
  const auto deadline = posix::Clock::now() + timeout;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int resolved =
      getaddrinfo(url.host.c_str(), std::to_string(url.port).c_str(), &hints, &found);
  if (resolved != 0)
    return {.error = ResolveError(resolved), .lookup_problem = gai_strerror(resolved)};
  int error = ECONNREFUSED;
  int fd = -1;
  // Tries the addresses in the resolver's order and stops at the first that connects. If none
  // does, the error of the last one tried is reported.
  for (const addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    const int s =
        socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0) {
      error = errno;
      continue;
    }
    error = ConnectOne(s, *a, deadline);
    if (error == 0) {
      fd = s;
    } else {
      close(s);
      // The addresses share one deadline, so after a timeout the remaining ones would have no time
      // left.
      if (error == ETIMEDOUT) break;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) return {.error = error};
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // one byte is a message
  // Lets the system notice a vanished peer on an idle connection, which would otherwise look
  // merely silent.
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  fd = posix::AboveStandardStreams(fd);
  if (fd < 0) return {.error = errno};
  return {.fd = fd};
}

}  // namespace vardlink::net
