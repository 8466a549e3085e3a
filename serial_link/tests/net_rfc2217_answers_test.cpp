// SPDX-License-Identifier: MIT
// How the library judges a COM-PORT server's answers, against a scripted
// server on the loopback: a set-up holds only when every setting comes back
// as asked, an RTS request needs no answer, and a server that refuses COM
// Port Control is refused at the open.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "presenter_recorder.h"
#include "rfc2217.h"
#include "vardlink.h"

namespace vardlink::test {
namespace {

using Bytes = std::vector<uint8_t>;
namespace telnet = posix::rfc2217;

// The server's answer to request `command` with `value`; nothing for none.
using Policy = std::function<std::optional<uint32_t>(uint8_t command, uint32_t value)>;

// Accepts one connection, greets with `greeting`, answers requests by
// `policy` until the client goes.
class ScriptedComServer {
 public:
  ScriptedComServer(Bytes greeting, Policy policy) : greeting_(std::move(greeting)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener_, 1);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, policy] { Serve(policy); });
  }
  ~ScriptedComServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

 private:
  void Serve(const Policy& policy) {
    pollfd p{listener_, POLLIN, 0};
    while (!stop_ && poll(&p, 1, 20) == 0) {
    }
    if (stop_) return;
    const int fd = accept(listener_, nullptr, nullptr);
    send(fd, greeting_.data(), greeting_.size(), MSG_NOSIGNAL);
    Bytes sub;
    bool in_sub = false, after_iac = false;
    uint8_t buffer[512];
    while (!stop_) {
      pollfd q{fd, POLLIN, 0};
      if (poll(&q, 1, 20) == 0) continue;
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        const uint8_t b = buffer[i];
        if (after_iac) {
          after_iac = false;
          if (b == telnet::kSb) {
            in_sub = true;
            sub.clear();
          } else if (b == telnet::kSe && in_sub) {
            in_sub = false;
            Answer(fd, sub, policy);
          } else if (b == telnet::kIac && in_sub) {
            sub.push_back(b);
          }
        } else if (b == telnet::kIac) {
          after_iac = true;
        } else if (in_sub) {
          sub.push_back(b);
        }
      }
    }
    close(fd);
  }

  static void Answer(int fd, const Bytes& sub, const Policy& policy) {
    if (sub.size() < 3 || sub[0] != telnet::kComPort) return;
    uint32_t value = 0;
    for (size_t i = 2; i < sub.size(); ++i) value = (value << 8) | sub[i];
    const std::optional<uint32_t> answer = policy(sub[1], value);
    if (!answer) return;
    Bytes out;
    telnet::AppendRequest(static_cast<telnet::Command>(sub[1]), *answer, out);
    out[3] = static_cast<uint8_t>(sub[1] + telnet::kServerOffset);
    send(fd, out.data(), out.size(), MSG_NOSIGNAL);
  }

  Bytes greeting_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

const Bytes kAgreeingGreeting = {255, 253, 0, 255, 251, 0, 255, 253, 44};

constexpr uint8_t kBaud = 1, kParity = 3, kControl = 5;

TEST(NetRfc2217Answers, SetUpHoldsOnlyWhenEverySettingComesBackAsAsked) {
  struct Case {
    const char* what;
    int32_t port;  // 16 and up: RS-485 mode, which asks for RTS
    Policy policy;
    int32_t expected;
  };
  const auto echo = [](uint8_t, uint32_t v) -> std::optional<uint32_t> { return v; };
  const Case cases[] = {
      {"all as asked", 0, echo, 1},
      {"another speed", 0,
       [](uint8_t c, uint32_t v) -> std::optional<uint32_t> { return c == kBaud ? 9600 : v; }, 0},
      {"parity unanswered", 0,
       [](uint8_t c, uint32_t v) -> std::optional<uint32_t> {
         if (c == kParity) return std::nullopt;
         return v;
       },
       0},
      {"flow control left on", 0,
       [](uint8_t c, uint32_t v) -> std::optional<uint32_t> { return c == kControl ? 3 : v; }, 0},
      {"RTS refused", 16,
       [](uint8_t c, uint32_t v) -> std::optional<uint32_t> {
         return c == kControl && v == telnet::kControlRtsOn ? telnet::kControlRtsOff : v;
       },
       1},
      {"RTS unanswered", 16,
       [](uint8_t c, uint32_t v) -> std::optional<uint32_t> {
         if (c == kControl && v == telnet::kControlRtsOn) return std::nullopt;
         return v;
       },
       1},
  };
  for (const Case& c : cases) {
    ScriptedComServer server(kAgreeingGreeting, c.policy);
    setenv("VARDLINK_COM1", server.Url().c_str(), 1);
    ASSERT_GE(OpenCom232(c.port), 3) << c.what;
    EXPECT_EQ(SetupCom232(115200, 8, 1, 2, 100), c.expected) << c.what;
    EXPECT_EQ(SendByte(0x41), c.expected == 1) << c.what;
    CloseCom232();
  }
  unsetenv("VARDLINK_COM1");
}

TEST(NetRfc2217Answers, ServerWithoutComPortControlIsRefusedAtTheOpen) {
  PresenterRecorder presenter;
  const Bytes refusing = {255, 253, 0, 255, 251, 0, 255, 254, 44};
  ScriptedComServer server(refusing, [](uint8_t, uint32_t v) { return std::optional(v); });
  setenv("VARDLINK_COM1", server.Url().c_str(), 1);
  EXPECT_EQ(OpenCom232(0), -1);
  unsetenv("VARDLINK_COM1");
  ASSERT_EQ(presenter.Messages().size(), 1u);
  EXPECT_NE(presenter.Messages()[0].text.find(": Protocol not supported"), std::string::npos)
      << presenter.Messages()[0].text;
}

}  // namespace
}  // namespace vardlink::test
