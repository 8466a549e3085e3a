// SPDX-License-Identifier: MIT
// How the library judges a COM-PORT server's answers, against a scripted
// server on the loopback: a set-up holds only when every setting comes back
// as asked, an RTS request needs no answer, and a server that refuses COM
// Port Control is refused at the open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "presenter_recorder.h"
#include "rfc2217.h"
#include "scripted_com_server.h"
#include "vardlink.h"

namespace vardlink::test {
namespace {

using Bytes = ScriptedComServer::Bytes;
using Policy = ScriptedComServer::Policy;
namespace telnet = net::rfc2217;

constexpr uint8_t kBaud = 1, kParity = 3, kControl = 5;

TEST(NetRfc2217Answers, SetUpHoldsOnlyWhenEverySettingComesBackAsAsked) {
  struct Case {
    const char* what;
    int32_t port;  // 16 and up: RS-485 mode, which asks for RTS
    Policy policy;
    int32_t expected;
  };
  const Policy echo = ScriptedComServer::Echo;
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
    ScriptedComServer server({ScriptedComServer::AgreeingGreeting(), c.policy});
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
  ScriptedComServer server({refusing, ScriptedComServer::Echo});
  setenv("VARDLINK_COM1", server.Url().c_str(), 1);
  EXPECT_EQ(OpenCom232(0), -1);
  unsetenv("VARDLINK_COM1");
  ASSERT_EQ(presenter.Messages().size(), 1u);
  EXPECT_NE(presenter.Messages()[0].text.find(": Protocol not supported"), std::string::npos)
      << presenter.Messages()[0].text;
}

}  // namespace
}  // namespace vardlink::test
