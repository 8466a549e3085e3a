// SPDX-License-Identifier: MIT
// Network ports through the library's exports, against a real ser2net that
// serves a pseudo-terminal: the test drives the terminal's far end.
#include <termios.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "presenter_recorder.h"
#include "pty_peer.h"
#include "ser2net_server.h"
#include "vardlink.h"

namespace vardlink::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Mode = Ser2netServer::Mode;
using namespace std::chrono_literals;

constexpr int32_t kRs485Port = 16;  // COM1 in RS-485 mode
// Longer than the test's own time-out: a read that waited it out instead of
// ending at once fails the test.
constexpr int32_t kEndlessReadMs = 200000;

Bytes AllByteValues() {
  Bytes all(256);
  std::iota(all.begin(), all.end(), uint8_t{0});
  return all;
}

const char* ModeName(Mode mode) {
  return mode == Mode::kRfc2217 ? "rfc2217" : "socket";
}

class NetPort : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    if (Ser2netServer::Program().empty()) GTEST_SKIP() << "ser2net is not installed";
    server_ = std::make_unique<Ser2netServer>(peer_.TerminalPath(), GetParam());
    setenv("VARDLINK_COM1", server_->Url().c_str(), 1);
  }
  void TearDown() override { CloseCom232(); }

  // Opens COM1 (or `port`) and sets it up; both must succeed.
  void OpenAndSetUp(int32_t read_timeout_ms, int32_t port = 0) {
    ASSERT_GE(OpenCom232(port), 3);
    ASSERT_EQ(SetupCom232(115200, 8, 1, 0, read_timeout_ms), 1);
  }

  // One message in all since the open: the server is gone.
  void ExpectOneServerGoneMessage() {
    ASSERT_EQ(presenter_.Messages().size(), 1u);
    const std::string& text = presenter_.Messages()[0].text;
    const std::string start = "COM1 (" + server_->Url() + "): ";
    const std::string end =
        "\nThe server closed the connection or stopped answering: close the port and open it "
        "again.";
    EXPECT_EQ(text.substr(0, start.size()), start) << text;
    EXPECT_TRUE(text.size() > start.size() + end.size() &&
                text.substr(text.size() - end.size()) == end)
        << text;
  }

  PtyPeer peer_{1};
  PresenterRecorder presenter_;
  std::unique_ptr<Ser2netServer> server_;
};

TEST_P(NetPort, EveryByteValuePassesBothWays) {
  OpenAndSetUp(1000);
  const Bytes all = AllByteValues();
  for (int round = 0; round < 2; ++round) {
    SendString(all.data(), static_cast<int32_t>(all.size()));
    EXPECT_EQ(peer_.ReadExactly(all.size(), 2s), all);
    peer_.Write(all);
    Bytes got;
    for (size_t i = 0; i < all.size(); ++i) {
      const int16_t b = ReadByte();
      if (b < 0) break;
      got.push_back(static_cast<uint8_t>(b));
    }
    EXPECT_EQ(got, all);
  }
  EXPECT_TRUE(presenter_.Messages().empty());
}

TEST_P(NetPort, EmptyDiscardsWhatHasArrived) {
  OpenAndSetUp(1000);
  peer_.Write({1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_EQ(ReadByte(), 1);  // the rest came with it
  EXPECT_EQ(EmptyCom232(), 1);
  peer_.Write({0x5A});
  EXPECT_EQ(ReadByte(), 0x5A);
}

TEST_P(NetPort, ServerStoppedMidReadEndsTheReadAndTheLine) {
  OpenAndSetUp(kEndlessReadMs);
  std::thread stopper([this] {
    std::this_thread::sleep_for(100ms);
    server_->Stop();
  });
  EXPECT_EQ(ReadByte(), -1);
  stopper.join();
  EXPECT_TRUE(presenter_.Messages().empty());  // a read says nothing
  EXPECT_FALSE(SendByte(0x41));
  EXPECT_EQ(ReadByte(), -1);
  EXPECT_FALSE(SendByte(0x41));
  ExpectOneServerGoneMessage();
}

// The server goes while nothing waits on it. A write may still be taken
// before the connection's end reaches this side; the first one that finds it
// gone says so, and no later one does.
TEST_P(NetPort, ServerGoneIsShownOnceByTheFirstWriteThatFindsIt) {
  OpenAndSetUp(1000);
  server_->Stop();
  bool failed = false;
  for (int i = 0; i < 500 && !failed; ++i) {
    failed = !SendByte(0x41);
    if (!failed) std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(failed) << "writes still taken five seconds after the server went";
  const uint8_t more[] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(SendByte(0x42));
    SendString(more, 3);
  }
  ExpectOneServerGoneMessage();
}

TEST_P(NetPort, ServerStoppedMidWriteEndsTheWrite) {
  OpenAndSetUp(100);
  // Nobody reads the terminal: the bytes back up to this side and the
  // write waits for room until the server goes.
  const Bytes flood(16 << 20, 0x55);
  std::thread stopper([this] {
    std::this_thread::sleep_for(300ms);
    server_->Stop();
  });
  SendString(flood.data(), static_cast<int32_t>(flood.size()));
  stopper.join();
  EXPECT_FALSE(SendByte(0x41));
  ExpectOneServerGoneMessage();
}

TEST_P(NetPort, ANewOpenConnectsAgain) {
  for (int i = 0; i < 3; ++i) {
    OpenAndSetUp(1000);
    ASSERT_TRUE(SendByte(0x30 + i));
    EXPECT_EQ(peer_.ReadExactly(1, 2s), Bytes{static_cast<uint8_t>(0x30 + i)});
    CloseCom232();
  }
}

TEST_P(NetPort, SetUpAsTheServerAllows) {
  // Over raw TCP the line settings are the server's: every set-up that the
  // library itself accepts succeeds. ser2net does not answer 9 data bits.
  struct Case {
    int32_t baud, data_bits;
    int rfc2217_result;
  };
  const Case cases[] = {{9600, 8, 1}, {1200, 7, 1}, {9600, 9, 0}};
  for (const Case& c : cases) {
    ASSERT_GE(OpenCom232(0), 3);
    const int expected = GetParam() == Mode::kRfc2217 ? c.rfc2217_result : 1;
    EXPECT_EQ(SetupCom232(c.baud, c.data_bits, 1, 0, 100), expected) << c.data_bits;
    EXPECT_EQ(SendByte(0x41), expected == 1) << c.data_bits;
    if (expected == 1) {
      EXPECT_EQ(peer_.ReadExactly(1, 2s), Bytes{0x41});
    }
    CloseCom232();
  }
}

TEST_P(NetPort, ConnectionRefusedNamesHostAndPort) {
  const uint16_t unused = UnusedLoopbackPort();
  const std::string url =
      std::string(ModeName(GetParam())) + "://127.0.0.1:" + std::to_string(unused);
  setenv("VARDLINK_COM1", url.c_str(), 1);
  EXPECT_EQ(OpenCom232(0), -1);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_NE(presenter_.Messages()[0].text.find("127.0.0.1:" + std::to_string(unused) +
                                               ": Connection refused"),
            std::string::npos)
      << presenter_.Messages()[0].text;
}

TEST_P(NetPort, UnknownHostSaysWhatTheLookupFound) {
  const std::string url = std::string(ModeName(GetParam())) + "://no-such-host.invalid:2001";
  setenv("VARDLINK_COM1", url.c_str(), 1);
  EXPECT_EQ(OpenCom232(0), -1);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  const std::string& text = presenter_.Messages()[0].text;
  // The resolver's words in brackets (unknown name, or no name service at all).
  EXPECT_NE(text.find("no-such-host.invalid:2001 ("), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(BothModes, NetPort, ::testing::Values(Mode::kRfc2217, Mode::kRaw),
                         [](const auto& info) { return std::string(ModeName(info.param)); });

class Rfc2217Port : public NetPort {};

TEST_P(Rfc2217Port, SpeedAndStopBitsReachTheTerminal) {
  struct Case {
    int32_t port, baud, stop_code;
    bool two_stop_bits;
  };
  // RS-485 mode asks for RTS too, which ser2net never answers: ignored.
  const Case cases[] = {{0, 9600, 1, false},
                        {0, 115200, 2, true},
                        {0, 250000, 1, false},
                        {kRs485Port, 19200, 2, true},
                        {kRs485Port, 1200, 1, false}};
  for (const Case& c : cases) {
    ASSERT_GE(OpenCom232(c.port), 3);
    ASSERT_EQ(SetupCom232(c.baud, 8, c.stop_code, 0, 100), 1) << c.baud;
    EXPECT_EQ(peer_.TerminalSpeed(), static_cast<uint32_t>(c.baud));
    EXPECT_EQ((peer_.TerminalSettings().c_cflag & CSTOPB) != 0, c.two_stop_bits) << c.baud;
    ASSERT_TRUE(SendByte(0x42));
    EXPECT_EQ(peer_.ReadExactly(1, 2s), Bytes{0x42}) << c.baud;
  }
  EXPECT_TRUE(presenter_.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Ser2net, Rfc2217Port, ::testing::Values(Mode::kRfc2217),
                         [](const auto& info) { return std::string(ModeName(info.param)); });

TEST(NetPortName, MalformedNameSaysWhatIsWrong) {
  PresenterRecorder presenter;
  setenv("VARDLINK_COM1", "rfc2217://till-3", 1);
  EXPECT_EQ(OpenCom232(0), -1);
  unsetenv("VARDLINK_COM1");
  ASSERT_EQ(presenter.Messages().size(), 1u);
  EXPECT_NE(presenter.Messages()[0].text.find("rfc2217://till-3 (no port)"), std::string::npos)
      << presenter.Messages()[0].text;
}

}  // namespace
}  // namespace vardlink::test
