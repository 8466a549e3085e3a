// SPDX-License-Identifier: MIT
// Opening and setting up the port, against a recording fake of the platform.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "port_state.h"
#include "vardlink.h"

namespace vardlink::test {
namespace {

using Names = std::vector<std::string>;
// Compared byte for byte with the text the presenter gets, so this file must stay encoded as
// UTF-8.
const std::string kOccupied = "串口被占用!";
const std::string kStopBitError = "停止位错!";

class FakeOpenSetup : public ::testing::Test {
 protected:
  RecordingPlatform fake;
  // Declared after `fake`, so it is destroyed first and the fake is still alive while the guard
  // lets go of it.
  ScopedPlatform guard{fake};

  // Clears the record after opening, so a test counts only the calls its own steps cause. A failed
  // ASSERT here leaves this helper, not the test that called it.
  void Open() {
    ASSERT_EQ(OpenCom232(0), fake.open_handle);
    fake.calls.clear();
  }
  std::vector<Call> Messages() const { return fake.CallsNamed("ShowMessage"); }
};

TEST_F(FakeOpenSetup, OpenAsksForTheIndexedPort) {
  // The index counts from 0 and the platform's port number from 1: index 3 is asked for as 4. The
  // 7 is the fake's handle, returned unchanged and also kept in ComHandle.
  EXPECT_EQ(OpenCom232(3), 7);
  EXPECT_EQ(fake.Names(), (Names{"Open"}));
  EXPECT_EQ(fake.calls[0].args, (std::vector<int64_t>{4}));
  EXPECT_EQ(ComHandle, 7);
}

TEST_F(FakeOpenSetup, SecondOpenClosesTheFirstBeforeTrying) {
  Open();
  // Set only after the first open has succeeded, so it is the second one that fails. The first
  // port is closed by then and does not come back: the caller ends with no port at all.
  fake.open_error = 2;
  EXPECT_EQ(OpenCom232(1), -1);
  Names names = fake.Names();
  // How often EndWaits is called, and when, is left open here; only the order of the other calls
  // is fixed.
  std::erase(names, "EndWaits");
  EXPECT_EQ(names, (Names{"Close", "Open", "ErrorText", "ShowMessage"}));
  EXPECT_EQ(ComHandle, kInvalidHandle);
  EXPECT_FALSE(SendByte(1));
}

// The backend's own text names the device and what helps; without one the
// system's text for the code is shown, with the backend's advice under it.
// Either way the code becomes the thread's last error, which a SetupCom232
// then returns.
TEST_F(FakeOpenSetup, FailedOpenShowsTheBackendsTextOrTheSystemsAndKeepsTheCode) {
  struct Case {
    uint32_t error;
    std::string failure_text, advice, system_text, shown;
  };
  // The rows go through the sources of the text: the system's text alone, the bare number when
  // there is none, the backend's text alone, and the system's text with the advice on the next
  // line.
  for (const Case& c :
       {Case{2, "", "", "No such file or directory", "No such file or directory"},
        Case{1234, "", "", "", "Error 1234"},
        Case{13, "COM1 (/dev/ttyS0): Permission denied\nJoin the group dialout.", "", "",
             "COM1 (/dev/ttyS0): Permission denied\nJoin the group dialout."},
        Case{5, "", "COM1 is in use by another program.", "Access is denied.",
             "Access is denied.\nCOM1 is in use by another program."}}) {
    fake.calls.clear();
    fake.open_error = c.error;
    fake.open_failure_text = c.failure_text;
    fake.open_failure_advice = c.advice;
    // Code 1234 gets no entry in the fake's table, which is what leads to "Error 1234".
    if (!c.system_text.empty()) fake.error_texts[c.error] = c.system_text;
    EXPECT_EQ(OpenCom232(0), -1);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].title, "Error");
    EXPECT_EQ(Messages()[0].text, c.shown);
    // The system is asked for a text exactly when the backend gave none.
    EXPECT_EQ(fake.CallsNamed("ErrorText").empty(), !c.failure_text.empty());
    // No port is open, so this returns the negated last error, such as -13 for code 13. It runs
    // after the message was shown, so showing it must not disturb that code.
    EXPECT_EQ(SetupCom232(9600, 8, 1, 0, 1000), -static_cast<int32_t>(c.error));
  }
}

// Index 20 selects RS-485 and index 4 does not, although both opens fail: the mode follows the
// latest attempt, not the latest success.
TEST_F(FakeOpenSetup, FailedOpenStillSetsTheMode) {
  fake.open_error = 2;
  OpenCom232(20);
  EXPECT_TRUE(RS485());
  OpenCom232(4);
  EXPECT_FALSE(RS485());
}

// The mode outlives the handle, so RS485() still answers for the port that was last asked for.
TEST_F(FakeOpenSetup, CloseKeepsTheModeAndASecondCloseDoesNothing) {
  ASSERT_EQ(OpenCom232(16), 7);
  CloseCom232();
  CloseCom232();
  EXPECT_EQ(fake.CallsNamed("Close").size(), 1u);
  EXPECT_TRUE(RS485());
  EXPECT_EQ(ComHandle, kInvalidHandle);
}

TEST_F(FakeOpenSetup, SetupWithNoPortReturnsTheNegatedLastErrorAndShowsNothing) {
  // Codes above 0x7FFFFFFF are limited before the sign changes. Negating 0xFFFFFFFF in 32 bits
  // would give 1, which is what a successful setup returns. An error of 0 gives 0, the same value
  // as a failed setup.
  for (const auto& [error, expected] : std::vector<std::pair<uint32_t, int32_t>>{
           {0, 0}, {6, -6}, {0x7FFFFFFF, -0x7FFFFFFF}, {0xFFFFFFFF, -0x7FFFFFFF}}) {
    fake.last_error = error;
    EXPECT_EQ(SetupCom232(9600, 8, 1, 0, 1000), expected) << error;
  }
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(FakeOpenSetup, WritesParityAndDataBitsFromTheCodeTables) {
  struct Case {
    int32_t parity_code;
    Parity parity;
    int32_t data_bits;
    uint8_t byte_size;
  };
  // Parity codes 0, 1 and 2 mean none, even and odd; the others tried, 3, 7 and -1, all give mark.
  // Only the low eight bits of the data bits count, so 0x107 becomes 7.
  const Case cases[] = {{0, Parity::kNone, 8, 8}, {1, Parity::kEven, 7, 7},
                        {2, Parity::kOdd, 5, 5},  {3, Parity::kMark, 6, 6},
                        {7, Parity::kMark, 8, 8}, {-1, Parity::kMark, 0x107, 7}};
  Open();
  for (const Case& c : cases) {
    // The port stays open from case to case, so the record is cleared to leave one SetLineSettings
    // call for each.
    fake.calls.clear();
    ASSERT_EQ(SetupCom232(19200, c.data_bits, 2, c.parity_code, 500), 1);
    const auto set = fake.CallsNamed("SetLineSettings");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].settings.parity, c.parity) << c.parity_code;
    EXPECT_EQ(set[0].settings.byte_size, c.byte_size) << c.data_bits;
    EXPECT_EQ(set[0].settings.baud_rate, 19200u);
    EXPECT_EQ(set[0].settings.stop_bits, StopBits::kTwo);
    EXPECT_FALSE(set[0].settings.rts_enable);
  }
}

TEST_F(FakeOpenSetup, SetupRaisesRtsInRs485Mode) {
  ASSERT_EQ(OpenCom232(16), 7);
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 100), 1);
  const auto set = fake.CallsNamed("SetLineSettings");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_TRUE(set[0].settings.rts_enable);
}

// The read time-out comes first: it stays in force whatever fails after it.
TEST_F(FakeOpenSetup, SetupSetsTheReadTimeoutFirstThenTheLine) {
  Open();
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 1000), 1);
  const Names names = fake.Names();
  // front() on an empty vector is undefined, so the test has to stop here if nothing was recorded.
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "SetReadTimeout");
  EXPECT_EQ(fake.read_timeout_ms, 1000u);
  EXPECT_EQ(fake.CallsNamed("SetLineSettings").size(), 1u);
}

TEST_F(FakeOpenSetup, NegativeReadTimeoutsWaitNotAtAllAndOthersAsGiven) {
  struct Case {
    int32_t asked;
    uint32_t constant;
  };
  // A plain cast would turn -1 into 4294967295 ms, a wait of about 49 days, so negative values
  // become 0. INT32_MAX passes unchanged.
  const Case cases[] = {{-1, 0}, {INT32_MIN, 0}, {0, 0},
                        {1, 1},  {1000, 1000},   {INT32_MAX, 0x7FFFFFFFu}};
  Open();
  for (const Case& c : cases) {
    fake.calls.clear();
    ASSERT_EQ(SetupCom232(9600, 8, 1, 0, c.asked), 1);
    EXPECT_EQ(fake.CallsNamed("SetReadTimeout")[0].args[0], c.constant) << c.asked;
  }
}

// The one setup failure here that leaves the port open: the caller gets 0 and a message, yet can
// still send.
TEST_F(FakeOpenSetup, UnreadableSettingsKeepThePortOpenWithTheNewTimeouts) {
  Open();
  fake.get_settings_ok = false;
  EXPECT_EQ(SetupCom232(9600, 8, 1, 0, 250), 0);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].title, "Error");
  EXPECT_EQ(Messages()[0].text, kOccupied);
  EXPECT_TRUE(fake.CallsNamed("Close").empty());
  EXPECT_TRUE(fake.CallsNamed("SetLineSettings").empty());
  EXPECT_EQ(fake.read_timeout_ms, 250u);
  EXPECT_TRUE(SendByte(0x55));
}

TEST_F(FakeOpenSetup, BadStopBitCodesShowTheMessageAndClose) {
  for (int32_t code : {0, 3, -1}) {
    // Opened anew for each code because the failed setup closes the port. The record starts empty
    // each time, so one message and one Close belong to this code alone.
    Open();
    EXPECT_EQ(SetupCom232(9600, 8, code, 0, 100), 0) << code;
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, kStopBitError);
    EXPECT_EQ(fake.CallsNamed("Close").size(), 1u);
    EXPECT_TRUE(fake.CallsNamed("SetLineSettings").empty());
    EXPECT_FALSE(SendByte(0x41));
  }
}

// Returns 0 like a bad stop-bit code and closes the port too, but shows nothing: the return value
// is the caller's only notice.
TEST_F(FakeOpenSetup, RejectedSettingsCloseThePortWithoutAMessage) {
  Open();
  fake.set_settings_ok = false;
  EXPECT_EQ(SetupCom232(12345, 9, 1, 0, 100), 0);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(fake.CallsNamed("Close").size(), 1u);
  EXPECT_EQ(ComHandle, kInvalidHandle);
  EXPECT_FALSE(SendByte(0x41));
}

// A driver that cannot run a setting keeps another and still reports success
// (Linux's serial core keeps the old speed; ftdi_sio runs 8 bits for 6).
TEST_F(FakeOpenSetup, SettingsTheDriverReplacedCloseThePortWithoutAMessage) {
  struct Case {
    const char* what;
    std::function<void(LineSettings&)> substitute;
  };
  // Each substitute changes one field away from what the second setup below asks for (230400, 6
  // data bits, 2 stop bits, even parity). A value equal to the one asked for would go unnoticed
  // and the case would prove nothing.
  const Case cases[] = {
      {"old speed kept", [](LineSettings& s) { s.baud_rate = 9600; }},
      {"8 bits for 6", [](LineSettings& s) { s.byte_size = 8; }},
      {"no parity", [](LineSettings& s) { s.parity = Parity::kNone; }},
      {"one stop bit", [](LineSettings& s) { s.stop_bits = StopBits::kOne; }},
  };
  for (const Case& c : cases) {
    // Removes the previous case's substitute, so that the first setup below gets the settings it
    // asks for and returns 1.
    fake.on_set_settings = nullptr;
    Open();
    ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 100), 1) << c.what;
    fake.on_set_settings = c.substitute;
    fake.calls.clear();
    // The fake reports success here, so the 0 can only come from comparing the settings in force
    // with those asked for.
    EXPECT_EQ(SetupCom232(230400, 6, 2, 1, 100), 0) << c.what;
    EXPECT_TRUE(Messages().empty()) << c.what;
    EXPECT_EQ(fake.CallsNamed("Close").size(), 1u) << c.what;
    EXPECT_FALSE(SendByte(0x41)) << c.what;
  }
}

}  // namespace
}  // namespace vardlink::test
