// SPDX-License-Identifier: MIT
// A COM-PORT server that never stops sending, or never reads, costs the host
// no more than the documented waits and the capped buffers. Each call here
// runs against an endless stream: that it returns at all shows that its wait
// looks at the deadline on every turn, not only when the socket runs dry; the
// transport's peaks show the caps.
#include <poll.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "network_transport.h"
#include "presenter_recorder.h"
#include "rfc2217_transport.h"
#include "scripted_com_server.h"
#include "socket_transport.h"
#include "vardlink.h"

namespace vardlink::test {
namespace {

using Bytes = ScriptedComServer::Bytes;
using Script = ScriptedComServer::Script;
using namespace std::chrono_literals;

const Bytes kGreeting = ScriptedComServer::AgreeingGreeting();
const Bytes kData = {0x55, 0xAA, 0x55, 0xAA};
const Bytes kNops = {255, 241};               // IAC NOP
const Bytes kUnknownOption = {255, 253, 99};  // IAC DO 99: refused each time
constexpr size_t kSetUpAnswers = 5;           // speed, data, parity, stop bits, flow control
constexpr int32_t kRs485Port = 16;            // COM1 in RS-485 mode
constexpr int32_t kEndlessReadMs = 200000;    // longer than the test's own time-out

class NetMisbehavingServer : public ::testing::Test {
 protected:
  void TearDown() override {
    CloseCom232();
    unsetenv("VARDLINK_COM1");
  }
  void Serve(Script script) {
    server_ = std::make_unique<ScriptedComServer>(std::move(script));
    setenv("VARDLINK_COM1", server_->Url().c_str(), 1);
  }

  std::unique_ptr<ScriptedComServer> server_;
};

TEST_F(NetMisbehavingServer, OpenEndsWithATextNamingTheServer) {
  struct Case {
    const char* what;
    Bytes stream;
    const char* text;  // after HOST:PORT
  };
  const Case cases[] = {
      {"data and no greeting", kData,
       " (over 64 KiB received while waiting for the server's answer): Protocol error"},
      {"Telnet commands and no greeting", kNops, ": Protocol not supported"},
  };
  for (const Case& c : cases) {
    PresenterRecorder presenter;
    Serve({.stream = c.stream});
    EXPECT_EQ(OpenCom232(0), -1) << c.what;
    ASSERT_EQ(presenter.Messages().size(), 1u) << c.what;
    EXPECT_NE(presenter.Messages()[0].text.find(server_->Endpoint() + c.text), std::string::npos)
        << c.what << ": " << presenter.Messages()[0].text;
  }
}

TEST_F(NetMisbehavingServer, CallsOnAnOpenPortEndAgainstAnEndlessStream) {
  struct Case {
    const char* what;
    int32_t port;
    Script script;
    std::function<bool()> call;        // true when the call ended as it should
    bool write_finds_it_gone = false;  // one message, naming the server
  };
  const Case cases[] = {
      {"set-up unanswered under data",
       0,
       {kGreeting, nullptr, kData},
       [] { return SetupCom232(9600, 8, 1, 0, 100) == 0 && !SendByte(0x41); }},
      {"set-up unanswered under Telnet commands",
       0,
       {kGreeting, nullptr, kNops},
       [] { return SetupCom232(9600, 8, 1, 0, 100) == 0; }},
      {"purge unanswered under data",
       0,
       {kGreeting, nullptr, kData},
       [] { return EmptyCom232() == 1; }},
      {"station call under data, its purge unanswered",
       kRs485Port,
       {kGreeting, nullptr, kData},
       [] { return RS485_CallECR(1) == 0; }},
      {"1000 ms read under Telnet commands",
       0,
       {kGreeting, ScriptedComServer::Echo, kNops, kSetUpAnswers},
       [] { return SetupCom232(9600, 8, 1, 0, 1000) == 1 && ReadByte() == -1; }},
      // Its refusals pile up until the queue is full: the line ends.
      {"endless read, options asked of a server that does not read",
       0,
       {kGreeting, ScriptedComServer::Echo, kUnknownOption, kSetUpAnswers, false},
       [] {
         return SetupCom232(9600, 8, 1, 0, kEndlessReadMs) == 1 && ReadByte() == -1 &&
                !SendByte(0x41);
       },
       true},
  };
  for (const Case& c : cases) {
    PresenterRecorder presenter;
    Serve(c.script);
    ASSERT_GE(OpenCom232(c.port), 3) << c.what;
    EXPECT_TRUE(c.call()) << c.what;
    CloseCom232();
    const size_t expected = c.write_finds_it_gone ? 1 : 0;
    ASSERT_EQ(presenter.Messages().size(), expected) << c.what;
    if (expected) {
      EXPECT_NE(presenter.Messages()[0].text.find(server_->Endpoint()), std::string::npos)
          << c.what << ": " << presenter.Messages()[0].text;
    }
  }
}

TEST_F(NetMisbehavingServer, NullStringSendsNothing) {
  Serve({kGreeting, ScriptedComServer::Echo});
  ASSERT_GE(OpenCom232(0), 3);
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 100), 1);
  SendString(nullptr, 0);
  ASSERT_TRUE(SendByte(0x41));
  const auto limit = std::chrono::steady_clock::now() + 2s;
  while (server_->Received().empty() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(server_->Received(), Bytes{0x41});
}

// The socket under a network port's transport.
const net::SocketLine& LineOf(const posix::Transport& transport) {
  if (const auto* raw = dynamic_cast<const net::SocketTransport*>(&transport)) return raw->Line();
  return dynamic_cast<const net::Rfc2217Transport&>(transport).Line();
}

// The transport itself, opened as the library opens it.
TEST(NetMisbehavingServerCaps, HeldBytesStayWithinTheCaps) {
  struct Case {
    const char* what;
    const char* scheme;
    Script script;
    std::function<bool(posix::Transport&)> call;  // true when the call ended as it should
    const char* overflow;                         // what must have overflowed, or null
  };
  const Case cases[] = {
      {"set-up unanswered under data",
       "rfc2217://",
       {kGreeting, nullptr, kData},
       [](posix::Transport& t) {
         LineSettings s;
         s.baud_rate = 9600;
         return t.SetLineSettings(s) != 0;
       },
       nullptr},
      {"purge unanswered under data",
       "rfc2217://",
       {kGreeting, nullptr, kData},
       [](posix::Transport& t) { return t.PurgeReceive() == 0; },
       nullptr},
      // Discards what has arrived, not what keeps arriving.
      {"raw purge under data",
       "socket://",
       {.stream = kData},
       [](posix::Transport& t) { return t.PurgeReceive() == 0; },
       nullptr},
      {"reads while the server asks for options and does not read",
       "rfc2217://",
       {kGreeting, nullptr, kUnknownOption, 0, false},
       [](posix::Transport& t) {
         uint8_t byte = 0;
         posix::Attempt a;
         while ((a = t.TryReadOne(byte)).progress == posix::Progress::kWouldBlock) {
           pollfd q{t.Descriptor(), POLLIN, 0};
           poll(&q, 1, 100);
         }
         return a.progress == posix::Progress::kFailed && a.error == EPROTO;
       },
       "over 64 KiB of replies that the server does not read"},
  };
  for (const Case& c : cases) {
    ScriptedComServer server(c.script);
    const std::unique_ptr<posix::Transport> transport =
        net::OpenNetworkTransport(c.scheme + server.Endpoint()).transport;
    ASSERT_TRUE(transport) << c.what;
    EXPECT_TRUE(c.call(*transport)) << c.what;
    const net::SocketLine& line = LineOf(*transport);
    EXPECT_LE(line.Peak().received, net::kReceiveCap) << c.what;
    EXPECT_LE(line.Peak().queued, net::kQueueCap) << c.what;
    if (c.overflow) {
      EXPECT_EQ(line.Overflow(), c.overflow) << c.what;
    }
    transport->Close();
  }
}

}  // namespace
}  // namespace vardlink::test
