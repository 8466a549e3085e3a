// SPDX-License-Identifier: MIT
#include "scripted_com_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace vardlink::test {
namespace {

// Serves one Telnet client from a background thread. Serve sends the greeting, then polls the
// socket: input goes to Take, a byte-wise parser that stores plain data and hands each finished
// subnegotiation to Answer, and SendStream pushes out the repeated pattern once enough requests
// have been answered. The parser state, the stream position and the answer count belong to that
// thread alone. The test's thread shares only received_, guarded by mutex_, and the atomic stop_,
// which the destructor sets before joining.
constexpr uint8_t kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;
constexpr uint8_t kComPort = 44, kServerOffset = 100, kSetBaudRate = 1;
constexpr size_t kSendSize = 65536;

void AppendEscaped(uint8_t b, ScriptedComServer::Bytes& out) {
  out.push_back(b);
  if (b == kIac) out.push_back(kIac);
}

}  // namespace

ScriptedComServer::Bytes ScriptedComServer::AgreeingGreeting() {
  return {255, 253, 0, 255, 251, 0, 255, 253, 44};
}

std::optional<uint32_t> ScriptedComServer::Echo(uint8_t, uint32_t value) {
  return value;
}

ScriptedComServer::ScriptedComServer(Script script) : script_(std::move(script)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  // The port in the address is still zero, so bind lets the kernel pick a free one, and
  // getsockname writes the choice back for port_.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(listener_, 1) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
    throw std::runtime_error("the scripted COM-PORT server cannot listen");
  }
  port_ = ntohs(a.sin_port);
  if (!script_.stream.empty()) {
    // Only whole copies go in, so wrapping to the start always falls on a pattern boundary: a
    // 5-byte pattern gives 13107 copies, 65535 bytes. A pattern longer than kSendSize leaves the
    // buffer empty, and nothing is streamed.
    while (repeated_.size() + script_.stream.size() <= kSendSize)
      repeated_.insert(repeated_.end(), script_.stream.begin(), script_.stream.end());
  }
  // The thread starts last because it uses the listener, the script and the repeated buffer
  // without a lock.
  thread_ = std::thread([this] { Serve(); });
}

ScriptedComServer::~ScriptedComServer() {
  stop_ = true;
  thread_.join();
  close(listener_);
}

std::string ScriptedComServer::Endpoint() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::string ScriptedComServer::Url() const {
  return "rfc2217://" + Endpoint();
}

ScriptedComServer::Bytes ScriptedComServer::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void ScriptedComServer::Serve() {
  pollfd p{listener_, POLLIN, 0};
  // Short waits let the thread notice stop_ within about 20 ms, so the destructor's join does not
  // hang when no client ever connects.
  while (!stop_ && poll(&p, 1, 20) == 0) {
  }
  if (stop_) return;
  const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  send(fd, script_.greeting.data(), script_.greeting.size(), MSG_NOSIGNAL);
  uint8_t buffer[4096];
  while (!stop_) {
    const bool streaming = !repeated_.empty() && answered_ >= script_.answers_first;
    short events = 0;
    // Without POLLIN the client's bytes stay in the socket buffers, and once those are full the
    // client can send no more.
    if (!streaming || script_.reads_while_streaming) events |= POLLIN;
    if (streaming) events |= POLLOUT;
    pollfd q{fd, events, 0};
    if (poll(&q, 1, 20) <= 0) continue;
    if (q.revents & (POLLERR | POLLNVAL)) break;
    if (q.revents & POLLIN) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
      if (n > 0) Take(fd, buffer, static_cast<size_t>(n));
    }
    if ((q.revents & POLLOUT) && !SendStream(fd)) break;
    // A hang-up reported together with input is not the end yet: the loop goes on until recv has
    // drained the data and returns 0.
    if ((q.revents & POLLHUP) && !(q.revents & POLLIN)) break;
  }
  close(fd);
}

bool ScriptedComServer::SendStream(int fd) {
  const ssize_t n = send(fd, repeated_.data() + stream_at_, repeated_.size() - stream_at_,
                         MSG_DONTWAIT | MSG_NOSIGNAL);
  // A full send buffer is no failure; the position stays put and the next round tries again.
  if (n < 0) return errno == EAGAIN || errno == EINTR;
  stream_at_ = (stream_at_ + static_cast<size_t>(n)) % repeated_.size();
  return true;
}

void ScriptedComServer::Take(int fd, const uint8_t* in, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = in[i];
    // The state lives in a member, so a command split between two recv calls is still parsed as
    // one.
    switch (state_) {
      case State::kData:
        if (b == kIac) {
          state_ = State::kIac;
        } else {
          std::lock_guard lock(mutex_);
          received_.push_back(b);
        }
        break;
      case State::kIac:
        if (b == kIac) {
          std::lock_guard lock(mutex_);
          received_.push_back(b);
          state_ = State::kData;
        } else if (b == kSb) {
          sub_.clear();
          state_ = State::kSub;
        } else {
          // WILL, WONT, DO and DONT (251 to 254) are followed by an option byte, which the next
          // state skips. Other commands end here.
          state_ = b >= kWill && b <= kDont ? State::kOption : State::kData;
        }
        break;
      case State::kOption:
        state_ = State::kData;
        break;
      case State::kSub:
        if (b == kIac) {
          state_ = State::kSubIac;
        } else {
          sub_.push_back(b);
        }
        break;
      case State::kSubIac:
        if (b == kIac) {
          sub_.push_back(b);
          state_ = State::kSub;
        } else {
          state_ = State::kData;
          if (b == kSe) Answer(fd);
        }
        break;
    }
  }
}

void ScriptedComServer::Answer(int fd) {
  if (sub_.size() < 3 || sub_[0] != kComPort || !script_.policy) return;
  uint32_t value = 0;
  // The value follows the option and command bytes, most significant byte first: 00 00 25 80 gives
  // 0x2580, or 9600.
  for (size_t i = 2; i < sub_.size(); ++i) value = (value << 8) | sub_[i];
  const std::optional<uint32_t> answer = script_.policy(sub_[1], value);
  if (!answer) return;
  // Not inside a command of the stream.
  const size_t unit = script_.stream.size();
  // Finishes the current copy of the pattern first. With a 5-byte pattern and position 12, 3 bytes
  // go out and the position becomes 15.
  if (unit > 0 && stream_at_ % unit != 0) {
    const size_t rest = unit - stream_at_ % unit;
    send(fd, repeated_.data() + stream_at_, rest, MSG_NOSIGNAL);
    stream_at_ = (stream_at_ + rest) % repeated_.size();
  }
  Bytes out = {kIac, kSb, kComPort, static_cast<uint8_t>(sub_[1] + kServerOffset)};
  if (sub_[1] == kSetBaudRate) {
    // A baud rate takes four bytes and other answers one. A byte of 255 is doubled, as the client
    // would otherwise take it for the start of a command.
    for (int shift = 24; shift >= 0; shift -= 8) AppendEscaped(uint8_t(*answer >> shift), out);
  } else {
    AppendEscaped(static_cast<uint8_t>(*answer), out);
  }
  out.insert(out.end(), {kIac, kSe});
  send(fd, out.data(), out.size(), MSG_NOSIGNAL);
  ++answered_;
}

}  // namespace vardlink::test
