// SPDX-License-Identifier: MIT
// The trace of VARDLINK_TRACE: its lines on a short exchange, a trace file
// that cannot be opened, and targets that are no plain file.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "presenter_recorder.h"
#include "pty_peer.h"
#include "trace.h"
#include "vardlink.h"

namespace vardlink::test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// "SECONDS PID KIND TEXT", SECONDS with exactly six decimals.
struct TraceLine {
  bool ok = false;
  double seconds = 0;
  std::string pid, kind, text;
};

TraceLine Parse(const std::string& line) {
  TraceLine t;
  const size_t dot = line.find('.');
  const size_t s1 = line.find(' ');
  const size_t s2 = line.find(' ', s1 + 1);
  const size_t s3 = line.find(' ', s2 + 1);
  if (dot == std::string::npos || s3 == std::string::npos || s1 != dot + 7) return t;
  const auto digits = [&](size_t from, size_t to) {
    return to > from && line.find_first_not_of("0123456789", from) >= to;
  };
  if (!digits(0, dot) || !digits(dot + 1, s1) || !digits(s1 + 1, s2)) return t;
  t.seconds = std::stod(line.substr(0, s1));
  t.pid = line.substr(s1 + 1, s2 - s1 - 1);
  t.kind = line.substr(s2 + 1, s3 - s2 - 1);
  t.text = line.substr(s3 + 1);
  t.ok = !t.kind.empty() &&
         t.kind.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
  return t;
}

class Trace : public ::testing::Test {
 protected:
  void SetUp() override {
    char path[] = "/tmp/vardlink-trace-XXXXXX";
    close(mkstemp(path));
    path_ = path;
  }
  void TearDown() override {
    CloseCom232();
    unsetenv("VARDLINK_TRACE");
    trace::Restart();
    unlink(path_.c_str());
  }
  void TraceTo(const std::string& target) {
    setenv("VARDLINK_TRACE", target.c_str(), 1);
    trace::Restart();
  }

  UnmappedComs unmapped;
  PresenterRecorder presenter;
  std::string path_;
};

TEST_F(Trace, ShortExchangeGivesOneLinePerCallByteAndMessage) {
  PtyPeer peer(1);
  std::ofstream(path_) << "earlier line\n";  // the trace appends
  TraceTo(path_);

  const int32_t handle = OpenCom232(0);
  ASSERT_GE(handle, 3);
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 200), 1);
  const Bytes hello = {0x1F, 0x40, 0x00, 0xFF};
  SendString(hello.data(), 4);
  EXPECT_EQ(peer.ReadExactly(4, 1s), hello);
  peer.Write({0x06});
  EXPECT_EQ(ReadByte(), 0x06);
  EXPECT_EQ(ReadByte(), -1);
  EXPECT_EQ(OpenCom232(1), -1);  // COM2 points nowhere: its message is traced too
  CloseCom232();

  std::ifstream in(path_);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "earlier line");
  const std::string pid = std::to_string(getpid());
  std::vector<std::pair<std::string, std::string>> got;
  double previous = 0;
  while (std::getline(in, line)) {
    const TraceLine parsed = Parse(line);
    ASSERT_TRUE(parsed.ok) << line;
    EXPECT_GE(parsed.seconds, previous) << line;
    previous = parsed.seconds;
    EXPECT_EQ(parsed.pid, pid);
    got.emplace_back(parsed.kind, parsed.text);
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"call", "OpenCom232(port=0)"},
      {"port", "COM1 = " + peer.TerminalPath() + " (variable VARDLINK_COM1)"},
      {"return", "OpenCom232 = " + std::to_string(handle)},
      {"call",
       "SetupCom232(baud_rate=9600, data_bits=8, stop_bits=1, parity=0, read_timeout_ms=200)"},
      {"return", "SetupCom232 = 1"},
      {"call", "SendString(data=buffer, count=4)"},
      {"tx", "1F 40 00 FF"},
      {"return", "SendString"},
      {"call", "ReadByte()"},
      {"rx", "06"},
      {"return", "ReadByte = 6"},
      {"call", "ReadByte()"},
      {"rx", "none"},
      {"return", "ReadByte = -1"},
      {"call", "OpenCom232(port=1)"},
      {"port", "COM2 = /nonexistent/vardlink-com2 (variable VARDLINK_COM2)"},
      {"message",
       "/nonexistent/vardlink-com2: No such file or directory\\nCOM2 is /nonexistent/vardlink-com2 "
       "as the variable VARDLINK_COM2 says. Run \"vardlink-ports\" to see the serial devices "
       "present, and set VARDLINK_COM2 to one."},
      {"return", "OpenCom232 = -1"},
      {"call", "CloseCom232()"},
      {"return", "CloseCom232"},
  };
  EXPECT_EQ(got, expected);
}

TEST_F(Trace, UnwritableFileIsReportedOnceAndTheCallsStillWork) {
  PtyPeer peer(1);
  TraceTo("/nonexistent/folder/trace");
  EXPECT_GE(OpenCom232(0), 3);
  EXPECT_TRUE(SendByte(0x41));
  EXPECT_EQ(peer.ReadExactly(1, 1s), Bytes{0x41});
  ASSERT_EQ(presenter.Messages().size(), 1u);
  EXPECT_EQ(presenter.Messages()[0].text,
            "VARDLINK_TRACE: cannot open /nonexistent/folder/trace for appending: No such file or "
            "directory; nothing is traced.");
}

TEST_F(Trace, UnsetTracesNothing) {
  PtyPeer peer(1);
  TraceTo("");
  ASSERT_GE(OpenCom232(0), 3);
  EXPECT_TRUE(SendByte(0x41));
  EXPECT_FALSE(trace::On());
  std::ifstream in(path_);
  EXPECT_EQ(in.peek(), std::ifstream::traits_type::eof());
}

// Names from outside reach the message and the trace with their control
// bytes escaped, and the trace's descriptor does not pass to programs the
// host starts.
TEST_F(Trace, ControlBytesAreEscapedAndTheFileIsNotInherited) {
  setenv("VARDLINK_COM2", "/nonexistent/\x1b[31mred\x1b[0m", 1);
  TraceTo(path_);
  EXPECT_EQ(OpenCom232(1), -1);
  ASSERT_EQ(presenter.Messages().size(), 1u);
  EXPECT_EQ(presenter.Messages()[0].text,
            "/nonexistent/\\x1B[31mred\\x1B[0m: No such file or directory\nCOM2 is "
            "/nonexistent/\\x1B[31mred\\x1B[0m as the variable VARDLINK_COM2 says. Run "
            "\"vardlink-ports\" to see the serial devices present, and set VARDLINK_COM2 to one.");

  int traced_fd = -1;
  for (int fd = 3; fd < 1024; ++fd) {
    char link[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link);
    if (n > 0 && std::string(link, static_cast<size_t>(n)) == path_) traced_fd = fd;
  }
  ASSERT_GE(traced_fd, 3);
  EXPECT_TRUE(fcntl(traced_fd, F_GETFD) & FD_CLOEXEC);

  std::ifstream in(path_);
  const std::string trace{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(trace.find('\x1b'), std::string::npos) << trace;
  EXPECT_NE(trace.find(" port COM2 = /nonexistent/\\x1B[31mred\\x1B[0m (variable VARDLINK_COM2)\n"),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find(" message /nonexistent/\\x1B[31mred\\x1B[0m: No such file"),
            std::string::npos)
      << trace;
}

// A FIFO as the trace: without a reader the open fails at once rather than
// holding the first call; a reader that leaves ends the trace, not the host.
// Each runs in a child, which SIGPIPE or a blocked open would not let report.
TEST_F(Trace, FifoWithoutReaderOrWhoseReaderLeavesDoesNotStopTheHost) {
  const std::string fifo = path_ + ".fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const ChildResult no_reader = RunInChild([&] {
    TraceTo(fifo);
    const bool failed = OpenCom232(1) == -1;
    std::string report = failed ? "returned" : "opened";
    for (const Message& m : presenter.Messages()) report += "|" + m.text;
    return report;
  });
  EXPECT_EQ(no_reader.output, "returned|VARDLINK_TRACE: cannot open " + fifo +
                                  " for appending: No such device or address; nothing is traced.|"
                                  "/nonexistent/vardlink-com2: No such file or directory\nCOM2 "
                                  "is /nonexistent/vardlink-com2 as the variable VARDLINK_COM2 "
                                  "says. Run \"vardlink-ports\" to see the serial devices "
                                  "present, and set VARDLINK_COM2 to one.");

  const ChildResult reader_leaves = RunInChild([&] {
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) return std::string("no reader");
    TraceTo(fifo);
    OpenCom232(1);
    char first[64] = {};
    const ssize_t n = read(reader, first, sizeof first - 1);
    close(reader);
    for (int i = 0; i < 3; ++i) OpenCom232(1);  // traced into a FIFO nobody reads
    sigset_t pending;
    sigpending(&pending);
    return std::string(n > 0 ? "read" : "nothing") +
           (sigismember(&pending, SIGPIPE) ? " pipe" : "") + " alive";
  });
  EXPECT_EQ(reader_leaves.exit_code, 0);
  EXPECT_EQ(reader_leaves.output, "read alive");
  unlink(fifo.c_str());
}

}  // namespace
}  // namespace vardlink::test
