// SPDX-License-Identifier: MIT
// The port operations through the DLL's exports, on a Wine COM port whose
// other end is a Linux peer that sends every byte back.
#include <array>
#include <cstdio>
#include <numeric>

#include "wine_support.h"

namespace wine_test {
namespace {

constexpr int32_t kShortTimeoutMs = 300;

DWORD WINAPI SendAll(void* bytes) {
  const Bytes& data = *static_cast<const Bytes*>(bytes);
  SendString(data.data(), static_cast<int32_t>(data.size()));
  return 0;
}

// The thread's exit code is ReadByte() + 1: 0 for no byte.
DWORD WINAPI ReadOneByteInThread(void*) {
  return static_cast<DWORD>(ReadByte() + 1);
}

class WinePort : public PortTest {
 protected:
  // Opens `argument` and sets 9600 8N1 with the short read time-out.
  void OpenAndSetUp(int32_t argument) {
    const int32_t handle = OpenCom232(argument);
    const DWORD error = GetLastError();
    // A failed open names the port and what the library and the system said.
    ASSERT_NE(handle, -1) << "COM" << (argument & 0x0F) + 1 << ": last error " << error << " ("
                          << SystemText(error) << "), message: " << OnlyMessage();
    ASSERT_NE(handle, 0) << argument;  // the program reads 0 as "no port"
    ASSERT_EQ(SetupCom232(9600, 8, 1, 0, kShortTimeoutMs), 1) << argument;
  }
};

TEST_F(WinePort, PortArgumentSelectsComPortAndMode) {
  struct Case {
    int32_t argument;
    bool rs485;
  };
  // Only COM1, COM10 and COM16 lead to the peer, which echoes.
  const Case cases[] = {{kCom1, false}, {kCom10, false}, {kCom16, false}, {-1, false},
                        {16, true},     {31, true},      {32, true}};
  for (const Case& c : cases) {
    OpenAndSetUp(c.argument);
    EXPECT_EQ(RS485(), c.rs485) << c.argument;
    EXPECT_TRUE(SendByte(0x5A));
    EXPECT_EQ(ReadBytes(1), Bytes{0x5A}) << c.argument;
    CloseCom232();
  }
  EXPECT_TRUE(Messages().empty());
}

// The system's text first, then what helps: on Windows a port that another
// program holds answers "access denied".
TEST_F(WinePort, FailedOpenShowsTheSystemTextAndWhatHelpsAndLeavesNoPort) {
  OpenAndSetUp(kCom1);
  EXPECT_EQ(OpenCom232(kUnopenablePort), -1);
  EXPECT_FALSE(SystemText(ERROR_ACCESS_DENIED).empty());
  EXPECT_EQ(OnlyMessage(), SystemText(ERROR_ACCESS_DENIED) + "\n" + kInUseAdvice);
  // The first port was closed before the second was tried.
  EXPECT_FALSE(SendByte(0x41));
  EXPECT_EQ(ReadByte(), -1);
}

TEST_F(WinePort, PortIsHeldExclusively) {
  OpenAndSetUp(kCom1);
  HANDLE second = CreateFileA("\\\\.\\COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD error = GetLastError();
  if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
  if (second != INVALID_HANDLE_VALUE && RunningUnderWine()) {
    GTEST_SKIP() << "Wine does not enforce exclusive opening of a COM port";
  }
  EXPECT_EQ(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(WinePort, AllByteValuesMakeTheRoundTripUnchanged) {
  OpenAndSetUp(kCom1);
  std::array<uint8_t, 256> all;
  std::iota(all.begin(), all.end(), 0);
  SendString(all.data(), static_cast<int32_t>(all.size()));
  const Bytes back = ReadBytes(all.size() + 1);  // one more: nothing may follow
  EXPECT_EQ(back, Bytes(all.begin(), all.end()));
}

// Another program left COM1 with XON/XOFF both ways and CTS flow control on:
// SetupCom232 must give a clean line, on which the XON and XOFF bytes pass
// and a write longer than the driver's queue ends.
TEST_F(WinePort, SetupCleansALineLeftWithFlowControl) {
  HANDLE other = CreateFileA("\\\\.\\COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  ASSERT_TRUE(GetCommState(other, &dcb));
  dcb.fOutX = dcb.fInX = TRUE;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  dcb.fOutxCtsFlow = TRUE;
  ASSERT_TRUE(SetCommState(other, &dcb));
  CloseHandle(other);

  OpenAndSetUp(kCom1);
  std::array<uint8_t, 256> all;
  std::iota(all.begin(), all.end(), 0);
  SendString(all.data(), static_cast<int32_t>(all.size()));
  EXPECT_EQ(ReadBytes(all.size() + 1), Bytes(all.begin(), all.end()));

  // 4096 bytes, each value 16 times, XOFF among them: the write must end.
  Bytes long_write(4096);
  for (size_t i = 0; i < long_write.size(); ++i) long_write[i] = static_cast<uint8_t>(i);
  HANDLE writer = CreateThread(nullptr, 0, SendAll, &long_write, 0, nullptr);
  ASSERT_NE(writer, nullptr);
  Bytes back;
  while (back.size() < long_write.size()) {
    const Bytes chunk = ReadBytes(long_write.size() - back.size());
    if (chunk.empty()) break;
    back.insert(back.end(), chunk.begin(), chunk.end());
  }
  if (WaitForSingleObject(writer, 10000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "a 4096-byte SendString did not end";
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), 1);  // the writer is stuck in the driver
  }
  CloseHandle(writer);
  EXPECT_EQ(back.size(), long_write.size());
  EXPECT_TRUE(back == long_write) << "the echo of the 4096 bytes differs";
}

TEST_F(WinePort, ReadByteGivesHighBytesAsPositiveValues) {
  OpenAndSetUp(kCom1);
  ASSERT_TRUE(SendByte(0xFF));
  EXPECT_EQ(ReadByte(), 255);
  ASSERT_TRUE(SendByte(0x141));  // only the low 8 bits go out
  EXPECT_EQ(ReadByte(), 0x41);
}

TEST_F(WinePort, SendStringCountRules) {
  struct Case {
    const char* name;
    int32_t count;
    Bytes expected;
  };
  const uint8_t data[] = {'A', 'B', 0, 'C', 0, 'D'};
  const Case cases[] = {{"up to the zero byte", -1, {'A', 'B'}},
                        {"zero bytes included", 5, {'A', 'B', 0, 'C', 0}},
                        {"nothing", 0, {}}};
  OpenAndSetUp(kCom1);
  for (const Case& c : cases) {
    SendString(data, c.count);
    EXPECT_EQ(ReadBytes(c.expected.size() + 1), c.expected) << c.name;
  }
}

TEST_F(WinePort, ReadTimeoutBoundsTheWaitForTheFirstByte) {
  for (const int32_t timeout_ms : {kShortTimeoutMs, 1000}) {
    ASSERT_NE(OpenCom232(kCom1), -1);
    ASSERT_EQ(SetupCom232(9600, 8, 1, 0, timeout_ms), 1);
    int16_t value = 0;
    const double silent = Milliseconds([&] { value = ReadByte(); });
    EXPECT_EQ(value, -1);
    EXPECT_GE(silent, timeout_ms * 0.9) << timeout_ms;
    EXPECT_LT(silent, timeout_ms + 1000.0) << timeout_ms;

    ASSERT_TRUE(SendByte(0x33));
    Sleep(200);  // the echo is waiting now
    const double buffered = Milliseconds([&] { value = ReadByte(); });
    EXPECT_EQ(value, 0x33);
    EXPECT_LT(buffered, 100.0) << timeout_ms;
    CloseCom232();
  }
}

TEST_F(WinePort, ReadByteReturnsAsSoonAsTheByteArrives) {
  ASSERT_NE(OpenCom232(kCom1), -1);
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 5000), 1);
  ASSERT_TRUE(SendByte(0x44));
  int16_t value = 0;
  const double waited = Milliseconds([&] { value = ReadByte(); });
  EXPECT_EQ(value, 0x44);
  EXPECT_LT(waited, 2000.0);
}

TEST_F(WinePort, EmptyComDiscardsReceivedBytes) {
  OpenAndSetUp(kCom1);
  const uint8_t data[] = {1, 2, 3};
  SendString(data, 3);
  Sleep(200);
  EXPECT_NE(EmptyCom232(), 0);
  EXPECT_EQ(ReadByte(), -1);
  SendString(data, 1);  // the line still works afterwards
  EXPECT_EQ(ReadBytes(2), Bytes{1});
}

TEST_F(WinePort, WithoutAPortNothingHappens) {
  EXPECT_FALSE(SendByte(0x41));
  SendString(reinterpret_cast<const uint8_t*>("AB"), 2);
  EXPECT_EQ(EmptyCom232(), 0);
  EXPECT_LE(SetupCom232(9600, 8, 1, 0, 1000), 0);
  int16_t value = 0;
  EXPECT_LT(Milliseconds([&] { value = ReadByte(); }), 100.0);
  EXPECT_EQ(value, -1);
  CloseCom232();
  CloseCom232();
  EXPECT_TRUE(Messages().empty());
}

// The first use of the library in this process: nothing may clear the last
// error before SetupCom232 reads it.
TEST_F(WinePort, SetupWithoutAPortGivesTheNegatedLastErrorOnTheFirstCall) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SetupCom232(9600, 8, 1, 0, 1000), -static_cast<int32_t>(ERROR_FILE_NOT_FOUND));
}

TEST_F(WinePort, BeforeTheFirstSetupAReadTakesWhatIsWaitingAndDoesNotWait) {
  ASSERT_NE(OpenCom232(kCom1), -1);
  // On a silent line: in a thread, so that a read that waits for ever
  // fails the test instead of hanging it.
  HANDLE reader = CreateThread(nullptr, 0, ReadOneByteInThread, nullptr, 0, nullptr);
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(WaitForSingleObject(reader, 10000), WAIT_OBJECT_0) << "the read waits";
  DWORD result = 0;
  GetExitCodeThread(reader, &result);
  CloseHandle(reader);
  EXPECT_EQ(result, 0u);  // -1 + 1: no byte

  ASSERT_TRUE(SendByte(0x21));
  int16_t value = -1;
  for (int attempt = 0; attempt < 500 && value == -1; ++attempt) {
    value = ReadByte();
    if (value == -1) Sleep(10);
  }
  EXPECT_EQ(value, 0x21);
}

// A read waits with a time-out far beyond the test's; another thread ends
// it, and the port goes on working after a purge.
TEST_F(WinePort, CloseOrPurgeFromAnotherThreadEndsAWaitingRead) {
  struct Case {
    const char* name;
    void (*end_the_wait)();
    bool port_stays_open;
  };
  const Case cases[] = {{"CloseCom232", [] { CloseCom232(); }, false},
                        {"EmptyCom232", [] { EmptyCom232(); }, true}};
  for (const Case& c : cases) {
    ASSERT_NE(OpenCom232(kCom1), -1) << c.name;
    ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 600000), 1) << c.name;
    HANDLE reader = CreateThread(nullptr, 0, ReadOneByteInThread, nullptr, 0, nullptr);
    ASSERT_NE(reader, nullptr) << c.name;
    // Until the reader has returned: a reader that started late finds no
    // port after a close, and is ended by a later purge.
    bool ended = false;
    for (int attempt = 0; attempt < 50 && !ended; ++attempt) {
      Sleep(200);
      c.end_the_wait();
      ended = WaitForSingleObject(reader, 200) == WAIT_OBJECT_0;
    }
    ASSERT_TRUE(ended) << c.name << ": the read still waits";
    DWORD result = 1;
    GetExitCodeThread(reader, &result);
    CloseHandle(reader);
    EXPECT_EQ(result, 0u) << c.name;  // -1 + 1: no byte
    if (c.port_stays_open) {
      ASSERT_EQ(SetupCom232(9600, 8, 1, 0, kShortTimeoutMs), 1) << c.name;
      ASSERT_TRUE(SendByte(0x5A)) << c.name;
      EXPECT_EQ(ReadByte(), 0x5A) << c.name;
    }
    CloseCom232();
  }
}

TEST_F(WinePort, StopBitCodeOtherThanOneOrTwoClosesThePort) {
  for (const int32_t code : {0, 3}) {
    ASSERT_NE(OpenCom232(kCom1), -1);
    EXPECT_EQ(SetupCom232(9600, 8, code, 0, kShortTimeoutMs), 0) << code;
    EXPECT_EQ(OnlyMessage(), "停止位错!") << code;
    EXPECT_FALSE(SendByte(0x41)) << code;
    PortTest::SetUp();  // fresh record for the next code
  }
}

TEST_F(WinePort, SettingsTheDriverRejectsCloseThePortSilently) {
  for (const int32_t data_bits : {4, 9}) {
    ASSERT_NE(OpenCom232(kCom1), -1);
    EXPECT_EQ(SetupCom232(9600, data_bits, 1, 0, kShortTimeoutMs), 0) << data_bits;
    EXPECT_FALSE(SendByte(0x41)) << data_bits;
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(WinePort, UnreadableLineSettingsReportAnOccupiedPort) {
  if (OpenCom232(kNotASerialPort) == -1) {
    GTEST_SKIP() << "no device without serial functions at COM5 outside Wine";
  }
  EXPECT_EQ(SetupCom232(9600, 8, 1, 0, kShortTimeoutMs), 0);
  EXPECT_EQ(OnlyMessage(), "串口被占用!");
  // The port stays open: a second attempt reaches the device again.
  EXPECT_EQ(SetupCom232(9600, 8, 1, 0, kShortTimeoutMs), 0);
  EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(WinePort, Rs485ModePausesAroundEachWriteCall) {
  OpenAndSetUp(16);
  EXPECT_TRUE(RS485());
  const uint8_t frame[9] = {2, 'C', 'a', 'L', 'l', 'E', 'c', 'R', 0x34};
  EXPECT_GE(Milliseconds([] { SendByte(0x41); }), 30.0);
  EXPECT_GE(Milliseconds([&] { SendString(frame, 9); }), 30.0);
  Bytes expected{0x41};
  expected.insert(expected.end(), frame, frame + 9);
  EXPECT_EQ(ReadBytes(11), expected);
  CloseCom232();
  EXPECT_TRUE(RS485());  // the mode of the last open stays readable
}

TEST_F(WinePort, Rs485ModeRaisesRts) {
  GTEST_SKIP() << "a pseudo-terminal has no modem lines: RTS cannot be seen under Wine";
}

}  // namespace
}  // namespace wine_test
