// SPDX-License-Identifier: MIT
// The connection states and their transitions: the library calls each
// handler makes and what the window shows afterwards.
#include <gtest/gtest.h>

#include "logic_fakes.h"
#include "skarnel_logic.h"

namespace skarnel {
namespace {

using fakes::Calls;
using fakes::kCloseCall;
using fakes::OpenCall;
using fakes::SendByteCall;
using fakes::SetupCall;

// Runs the connection logic against a fake library and a fake window, one table row per test. A
// row's open and set-up results are queued in the fake link, its events are replayed through Run,
// and then the recorded calls, the port handle and the window's caption, tag and status are
// compared with the row. Calls are matched as a whole list, so an extra, missing or reordered call
// fails the row. To cover a new transition, add a row; a new kind of event also needs a branch in
// Run.
enum class Event {
  kOpenClick,      // UART_openClick
  kPickPort,       // a new entry in UART_port, then UART_portChange
  kPickBaud,       // a new entry in UART_baudrate, then UART_portChange
  kSelfTest,       // a display command click ("Self Test")
  kDisconnect,     // DisconnectPort
  kWindowClose,    // MainWinClose
  kStaleOpenLook,  // the window shows "Close COM", Tag 1, with no port held
};

// Only kPickPort reads port, a zero-based list index, and only kPickBaud reads baud; the other
// events leave both at their defaults.
struct Step {
  Event event;
  int port = 0;
  const char* baud = "";
};

// Held apart from the calls because the two can disagree: a port may be held while the window
// still looks closed.
struct Shown {
  int32_t port_handle;
  const char* caption;
  int tag;
  const char* status;
};

// Handle 0 means that no port is held, also after an open that returned -1.
constexpr Shown kClosed{0, "Open COM", 0, "Disconnect COM"};
// 7 is the handle the fake link returns by default, and COM1 is list entry 0.
constexpr Shown kConnected{7, "Close COM", 1, "Connect COM1"};
// The port was opened but its set-up failed: the handle is kept, yet the caption, tag and status
// are those of a closed port.
constexpr Shown kHeldNotSetUp{7, "Open COM", 0, "Disconnect COM"};

struct ConnectionCase {
  const char* name;
  std::vector<int32_t> open_results;   // then 7
  // Both 0 and -9 appear in the rows as failed set-ups, with the same outcome.
  std::vector<int32_t> setup_results;  // then 1
  std::vector<Step> steps;
  Calls calls;
  Shown shown;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ConnectionCase& c, std::ostream* os) {
  *os << c.name;
}

// Entry 0 and 9600 are what the fake window offers when no step has picked anything else.
const Calls kConnect = {OpenCall(0), SetupCall(9600)};
const Calls kSelfTestBytes = {SendByteCall(0x1F), SendByteCall(0x40)};

// A port that is held but not set up still has Tag 0, so the next open click connects again and
// first closes the old handle: Open, Setup, Close, Open, Setup. A command in that state writes
// straight away, as a held handle is enough for it. Closing the window releases a held port but
// leaves handle and captions as they were, which is why those rows still expect kConnected or
// kHeldNotSetUp.
const ConnectionCase kCases[] = {
    {"AtStart", {}, {}, {}, {}, kClosed},
    {"OpenClickConnects", {}, {}, {{Event::kOpenClick}}, kConnect, kConnected},
    {"FailedOpenStaysClosed", {-1}, {}, {{Event::kOpenClick}}, {OpenCall(0)}, kClosed},
    {"FailedOpenIsTriedAgain",
     {-1, -1},
     {},
     {{Event::kOpenClick}, {Event::kOpenClick}},
     {OpenCall(0), OpenCall(0)},
     kClosed},
    {"FailedSetUpHoldsPort", {}, {0}, {{Event::kOpenClick}}, kConnect, kHeldNotSetUp},
    {"SetUpWithoutPortHoldsPort", {}, {-9}, {{Event::kOpenClick}}, kConnect, kHeldNotSetUp},
    {"HeldNotSetUpThenOpenClick",
     {},
     {0},
     {{Event::kOpenClick}, {Event::kOpenClick}},
     {OpenCall(0), SetupCall(9600), kCloseCall, OpenCall(0), SetupCall(9600)},
     kConnected},
    {"HeldNotSetUpThenCommandWritesWithoutReconnect",
     {},
     {0},
     {{Event::kOpenClick}, {Event::kSelfTest}},
     fakes::Join({kConnect, kSelfTestBytes}),
     kHeldNotSetUp},
    {"HeldNotSetUpThenBoxPick",
     {},
     {0},
     {{Event::kOpenClick}, {Event::kPickBaud, 0, "4800"}},
     {OpenCall(0), SetupCall(9600), kCloseCall, OpenCall(0), SetupCall(4800)},
     kConnected},
    {"CloseClickCloses",
     {},
     {},
     {{Event::kOpenClick}, {Event::kOpenClick}},
     {OpenCall(0), SetupCall(9600), kCloseCall},
     kClosed},
    {"BaudPickWhileClosedConnects",
     {},
     {},
     {{Event::kPickBaud, 0, "19200"}},
     {OpenCall(0), SetupCall(19200)},
     kConnected},
    {"BaudPickWhileConnectedReconnects",
     {},
     {},
     {{Event::kOpenClick}, {Event::kPickBaud, 0, "115200"}},
     {OpenCall(0), SetupCall(9600), kCloseCall, OpenCall(0), SetupCall(115200)},
     kConnected},
    {"TenthPortEntryIsCom10",
     {},
     {},
     {{Event::kPickPort, 9}},
     {OpenCall(9), SetupCall(9600)},
     {7, "Close COM", 1, "Connect COM10"}},
    {"PortPickAfterFailedOpen",
     {-1},
     {},
     {{Event::kOpenClick}, {Event::kPickPort, 2}},
     {OpenCall(0), OpenCall(2), SetupCall(9600)},
     {7, "Close COM", 1, "Connect COM3"}},
    {"FailedOpenOnPickLeavesClosed",
     {7, -1},
     {},
     {{Event::kOpenClick}, {Event::kPickPort, 4}},
     {OpenCall(0), SetupCall(9600), kCloseCall, OpenCall(4)},
     kClosed},
    {"CommandConnectsWhenClosed",
     {},
     {},
     {{Event::kSelfTest}},
     fakes::Join({kConnect, kSelfTestBytes}),
     kConnected},
    {"CommandWhileConnectedDoesNotReconnect",
     {},
     {},
     {{Event::kOpenClick}, {Event::kSelfTest}},
     fakes::Join({kConnect, kSelfTestBytes}),
     kConnected},
    {"DisconnectWithoutPortCallsNothing",
     {},
     {},
     {{Event::kStaleOpenLook}, {Event::kDisconnect}},
     {},
     kClosed},
    {"OpenClickDecidesByTag", {}, {}, {{Event::kStaleOpenLook}, {Event::kOpenClick}}, {}, kClosed},
    {"WindowCloseWithoutPortCallsNothing", {}, {}, {{Event::kWindowClose}}, {}, kClosed},
    {"WindowCloseWhileConnectedClosesOnce",
     {},
     {},
     {{Event::kOpenClick}, {Event::kWindowClose}},
     {OpenCall(0), SetupCall(9600), kCloseCall},
     kConnected},
    {"WindowCloseWhileHeldNotSetUpCloses",
     {},
     {0},
     {{Event::kOpenClick}, {Event::kWindowClose}},
     {OpenCall(0), SetupCall(9600), kCloseCall},
     kHeldNotSetUp},
    {"BaudTextThatIsNoNumberKeepsRate",
     {},
     {},
     {{Event::kPickBaud, 0, "19200"}, {Event::kPickBaud, 0, "fast"}},
     {OpenCall(0), SetupCall(19200), kCloseCall, OpenCall(0), SetupCall(19200)},
     kConnected},
};

class ConnectionTest : public ::testing::TestWithParam<ConnectionCase> {
 protected:
  void Run(const Step& step) {
    switch (step.event) {
      case Event::kOpenClick:
        logic_.connection.UART_openClick();
        break;
      case Event::kPickPort:
        // The fake's selection has to change before the handler runs, since the handler takes its
        // port and rate from the window.
        window_.port_index = step.port;
        logic_.connection.UART_portChange();
        break;
      case Event::kPickBaud:
        window_.baud_text = step.baud;
        logic_.connection.UART_portChange();
        break;
      case Event::kSelfTest:
        logic_.commands.RunCommand(CommandHandler::cSelfTestClick, ButtonNamed("cSelfTest"), true);
        break;
      case Event::kDisconnect:
        logic_.connection.DisconnectPort();
        break;
      case Event::kWindowClose:
        logic_.connection.MainWinClose();
        break;
      // Calls no handler, only fakes the look of an open port. With Tag 1 and no handle, an open
      // click must take the closing path, make no library call and restore the closed look.
      case Event::kStaleOpenLook:
        window_.open_caption = "Close COM";
        window_.open_tag = 1;
        window_.status_panel0 = "Connect COM1";
        break;
    }
  }

  fakes::FakeLink link_;
  fakes::FakeWindow window_;
  // Declared last because it is built from link_ and window_, and members are initialised in order
  // of declaration.
  SkarnelLogic logic_{link_, window_};
};

TEST_P(ConnectionTest, CallsAndWindow) {
  const ConnectionCase& c = GetParam();
  link_.open_results.assign(c.open_results.begin(), c.open_results.end());
  link_.setup_results.assign(c.setup_results.begin(), c.setup_results.end());
  // The AtStart row has no steps, so it checks this call alone: no library call, and the closed
  // look.
  logic_.connection.Construct();
  for (const Step& step : c.steps) Run(step);

  EXPECT_EQ(link_.calls, c.calls);
  EXPECT_EQ(logic_.connection.PortHandle(), c.shown.port_handle);
  EXPECT_EQ(window_.open_caption, c.shown.caption);
  EXPECT_EQ(window_.open_tag, c.shown.tag);
  EXPECT_EQ(window_.status_panel0, c.shown.status);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(States, ConnectionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace skarnel
