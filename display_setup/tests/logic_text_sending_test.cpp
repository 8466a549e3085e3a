// SPDX-License-Identifier: MIT
// Sending the memo: the exact SendByte and SendString calls, in order.
#include <gtest/gtest.h>

#include "logic_fakes.h"
#include "skarnel_logic.h"

namespace skarnel {
namespace {

using fakes::Calls;
using fakes::Join;
using fakes::OpenCall;
using fakes::SendByteCalls;
using fakes::SetupCall;

// Checks which bytes each way of sending the memo puts on the line, and in which calls. A row sets
// the fake window's memo and options, optionally connects, clears the call log, clicks one sender
// and compares the calls made since. Memo text is expected as one SendString per line, while line
// breaks and the framing around a line are expected as single SendByte calls, so the same bytes
// grouped differently fail a row.
Calls Text(const std::string& bytes) {
  return {fakes::SendStringCall(bytes)};
}
const Calls kLineBreak = SendByteCalls({0x0D, 0x0A});

constexpr int kNormal = 0, kQrCode = 1, kBarCode = 2, kDigitalPipe = 3;
// Positions in the choice group, not widths: k20Chars makes 20 bytes a full row and k30Chars makes
// it 30. Position 2 has no row here.
constexpr int k20Chars = 0, k30Chars = 1, kAll = 3;
constexpr int kSend = -1;         // "Send"; 0..3 are the buttons "1".."4"
constexpr int kOtherSender = -2;  // Button_sendLine1Click from another control

const std::vector<std::string> kDefaultMemo{"TALVEN Quenvale Zelm", "[1B5143]roll at line2 ![0D]"};
const std::string kDefaultLine2 = "\x1B\x51\x43roll at line2 !\x0D";

// With connected false the click itself has to open the port, so calls then begins with Open and
// Setup.
struct SendCase {
  const char* name;
  std::vector<std::string> memo;
  int char_type;
  bool skip_enter;
  int chars;
  // kSend, kOtherSender or a zero-based line, so 1 stands for the button "2".
  int handler;
  bool connected;
  Calls calls;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SendCase& c, std::ostream* os) {
  *os << c.name;
}

// k20 and k20c fill a 20-character row exactly, k5 falls short of it.
const std::string k20(20, 'a'), k5(5, 'b'), k20c(20, 'c');

// Without skipping, a break goes between two sent lines, never after the last, and lines that
// encode to nothing add none. With skipping, a break follows only a line that does not fill the
// row: at 20 characters, lines of 20, 5 and 20 bytes get one break, after the second. Width counts
// encoded bytes, so the 42-character hex group that yields 20 bytes is a full row. The framed
// types send just the first line that encodes to something, and no frame when there is none.
const SendCase kCases[] = {
    {"EmptyMemoWritesNothing", {}, kNormal, true, kAll, kSend, true, {}},
    {"EmptyMemoOnlyConnects",
     {},
     kNormal,
     true,
     kAll,
     kSend,
     false,
     {OpenCall(0), SetupCall(9600)}},
    {"NoSkipBreaksBetweenSentLines",
     {"abc", "", "def", "ghi"},
     kNormal,
     false,
     kAll,
     kSend,
     true,
     Join({Text("abc"), kLineBreak, Text("def"), kLineBreak, Text("ghi")})},
    {"NoSkipNoBreakAfterLastLine", {"abc", "", ""}, kNormal, false, kAll, kSend, true, Text("abc")},
    {"Skip20CharsFullRowsNeedNoBreak",
     {k20, k5, k20c},
     kNormal,
     true,
     k20Chars,
     kSend,
     true,
     Join({Text(k20), Text(k5), kLineBreak, Text(k20c)})},
    {"Skip30Chars20ByteLineIsBroken",
     {k20, "def"},
     kNormal,
     true,
     k30Chars,
     kSend,
     true,
     Join({Text(k20), kLineBreak, Text("def")})},
    {"Skip20Chars20ByteLineIsNotBroken",
     {k20, "def"},
     kNormal,
     true,
     k20Chars,
     kSend,
     true,
     Join({Text(k20), Text("def")})},
    {"SkipWidthCountsEncodedBytes",
     {"[4142434445464748494A4B4C4D4E4F5051525354]", "x"},
     kNormal,
     true,
     k20Chars,
     kSend,
     true,
     Join({Text("ABCDEFGHIJKLMNOPQRST"), Text("x")})},
    {"SkipAllBackToBack",
     {"abc", "", "def", "ghi"},
     kNormal,
     true,
     kAll,
     kSend,
     true,
     Join({Text("abc"), Text("def"), Text("ghi")})},
    {"QrCodeSendsFirstNonEmptyLineOnly",
     {"", "abc", "def"},
     kQrCode,
     true,
     kAll,
     kSend,
     true,
     Join({SendByteCalls({0x02, 0x33, 0x42}), Text("abc"), SendByteCalls({0x03})})},
    {"BarCodeFraming",
     {"abc", "def"},
     kBarCode,
     false,
     kAll,
     kSend,
     true,
     Join({SendByteCalls({0x02, 0x33, 0x52}), Text("abc"), SendByteCalls({0x03})})},
    {"DigitalPipeFraming",
     {"[GG][xy]", "abc", "def"},
     kDigitalPipe,
     false,
     k20Chars,
     kSend,
     true,
     Join({SendByteCalls({0x1B, 0x51, 0x41}), Text("abc"), SendByteCalls({0x0D})})},
    {"FramedTypeWithOnlyEmptyLinesWritesNothing",
     {"", "[GG][xy]"},
     kQrCode,
     true,
     kAll,
     kSend,
     true,
     {}},
    {"ZeroByteGroupIsSent", {"[00]"}, kNormal, true, kAll, kSend, true, Text(std::string(1, '\0'))},
    {"Button2DigitalPipeDefaultMemo", kDefaultMemo, kDigitalPipe, true, kAll, 1, true,
     Join({SendByteCalls({0x1B, 0x51, 0x41}), Text(kDefaultLine2), SendByteCalls({0x0D})})},
    {"Button3PastTheMemoOnlyConnects",
     kDefaultMemo,
     kNormal,
     true,
     kAll,
     2,
     false,
     {OpenCall(0), SetupCall(9600)}},
    {"Button2NormalNoSkip", kDefaultMemo, kNormal, false, kAll, 1, true, Text(kDefaultLine2)},
    {"Button2NormalSkip20Chars", kDefaultMemo, kNormal, true, k20Chars, 1, true,
     Text(kDefaultLine2)},
    {"Button1QrCode", kDefaultMemo, kQrCode, true, kAll, 0, true,
     Join(
         {SendByteCalls({0x02, 0x33, 0x42}), Text("TALVEN Quenvale Zelm"), SendByteCalls({0x03})})},
    {"Button2EmptyLineWritesNothing", {"abc", ""}, kNormal, true, kAll, 1, true, {}},
    {"Button4", {"a", "b", "c", "d"}, kNormal, true, kAll, 3, true, Text("d")},
    {"OtherSenderSendsLine4",
     {"a", "b", "c", "d"},
     kNormal,
     true,
     kAll,
     kOtherSender,
     true,
     Text("d")},
};

class SendFixture : public ::testing::Test {
 protected:
  void Click(int handler) {
    if (handler == kSend) {
      logic_.text.UART_sendClick();
    } else {
      // An empty optional stands for a sender that is none of the four buttons;
      // OtherSenderSendsLine4 expects the fourth line for it.
      logic_.text.Button_sendLine1Click(handler == kOtherSender ? std::nullopt
                                                                : std::optional<int>(handler));
    }
  }

  fakes::FakeLink link_;
  fakes::FakeWindow window_;
  SkarnelLogic logic_{link_, window_};
};

// The fixture is kept apart from the parameter interface so that plain TEST_F tests can use it
// too.
class SendTest : public SendFixture, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendTest, WritesExactly) {
  const SendCase& c = GetParam();
  window_.memo = c.memo;
  window_.char_type = c.char_type;
  window_.skip_enter = c.skip_enter;
  window_.chars = c.chars;
  // Memo and options are in place before Construct, and the connecting click comes after it, the
  // order in which a row's state builds up.
  logic_.connection.Construct();
  if (c.connected) logic_.connection.UART_openClick();
  // Drops the Open and Setup of the connecting click above, leaving only what the tested click
  // does.
  link_.calls.clear();
  Click(c.handler);
  EXPECT_EQ(link_.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Memo, SendTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendFixture, FramedTypeEncodesNoLineAfterTheSentOne) {
  window_.memo = {"", "abc", "def"};
  window_.char_type = kQrCode;
  logic_.text.UART_sendClick();
  EXPECT_EQ(window_.lines_read, (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace skarnel
