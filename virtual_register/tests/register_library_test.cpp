// SPDX-License-Identifier: MIT
// The library's block exchange, journal and station calls against the
// vardlink-register program, and the program's refusals of bad input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <thread>

#include "exchange_log.h"
#include "journal_file.h"
#include "log_line.h"
#include "register_line.h"
#include "vardlink.h"

namespace vregister::test {
namespace {

// Gives one line per block, the last one ended by a newline too. The same text serves as a journal
// file to feed the register and as the expected content of its --received file.
std::string HexLines(const std::vector<Bytes>& blocks) {
  std::string text;
  for (const Bytes& block : blocks) text += log_line::HexBytes(block) + "\n";
  return text;
}

// HH:MM:SS.mmm TAB name TAB detail TAB bytes as "01 06", the name not empty.
bool IsLogLine(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream parts(line);
  for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
  // getline yields no field after a final tab, so a line whose bytes are empty would count three
  // fields. "12:34:56.789\tstop\tsignal\t" gets its fourth, empty field here.
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  if (fields.size() != 4 || fields[1].empty()) return false;
  const std::string& time = fields[0];
  if (time.size() != 12) return false;
  for (size_t i = 0; i < time.size(); ++i) {
    // In the pattern '0' stands for any digit, while ':' (positions 2 and 5) and '.' (position 8)
    // must match exactly.
    const char want = i == 2 || i == 5 ? ':' : i == 8 ? '.' : '0';
    if (want == '0' ? !std::isdigit(static_cast<unsigned char>(time[i])) : time[i] != want)
      return false;
  }
  const std::string& hex = fields[3];
  for (size_t i = 0; i < hex.size(); ++i) {
    // Bytes lie in groups of three characters, two digits and a space. isxdigit alone would let
    // "b7" pass, so lower case is ruled out separately.
    const bool ok = i % 3 == 2 ? hex[i] == ' '
                               : std::isxdigit(static_cast<unsigned char>(hex[i])) &&
                                     !std::islower(static_cast<unsigned char>(hex[i]));
    if (!ok) return false;
  }
  // The length rules out half a byte and a trailing space: "01 06" has 5 characters, 5 % 3 = 2,
  // but "01 " has 3 and "01 0" has 4. A step without bytes leaves the field empty.
  return hex.empty() || hex.size() % 3 == 2;
}

TEST_F(RegisterLine, ExampleJournalComesBackRecordForRecordAndIsLogged) {
  std::string error;
  const auto example = ReadJournal(VREGISTER_EXAMPLE_JOURNAL, error);
  ASSERT_TRUE(example) << error;
  std::vector<int> types;
  for (const Bytes& record : *example) types.push_back(RecordType(record));
  // Checks the example file itself first: without a record of each type from 2 to 25, the
  // comparison below would pass while leaving a type untried.
  for (int type = 2; type <= 25; ++type)
    EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << "no type " << type;

  TempFile log;
  Open({"--journal", VREGISTER_EXAMPLE_JOURNAL, "--log", log.Path()});
  // Starts at a value other than the expected 0, so the check below fails unless FetchJournal
  // stored the final result.
  int32_t last = -9;
  EXPECT_EQ(FetchJournal(&last), *example);
  EXPECT_EQ(last, 0);
  // A second transfer starts from the first record again.
  EXPECT_EQ(FetchJournal(), *example);
  // The log is read after the program has ended, when nothing more can be added to it. TearDown
  // calls Stop() again, which then just returns the stored exit code.
  ASSERT_EQ(program_->Stop(), 0);

  const std::string text = log.Read();
  // The bytes of this block add up to 0 modulo 256: 03 + 46 + 00 + 00 + B7 = 0x100. So do those of
  // the end block below: 02 + 00 + 00 + FE = 0x100.
  EXPECT_NE(text.find("\tblock\tfrom host, journal request\t03 46 00 00 B7\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\tend of journal\tto host\t02 00 00 FE\n"), std::string::npos);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) EXPECT_TRUE(IsLogLine(line)) << line;
}

TEST_F(RegisterLine, AllByteValuesPassInBlocksBothWays) {
  std::vector<Bytes> blocks(2);
  // Values 0 to 251 go into the first block and 252 to 255 into the second. SendStream is given
  // the length as a uint8_t, which could not hold 256 for a single block.
  for (int v = 0; v < 256; ++v) blocks[v < 252 ? 0 : 1].push_back(static_cast<uint8_t>(v));
  // Journal records of type 18 (43 bytes) whose bodies carry every value.
  std::vector<Bytes> records;
  // Seven records start at 0, 42, 84 and so on to 252. The last one wraps through the mask: 252 to
  // 255, then 0 to 37, so that it is also 1 + 42 = 43 bytes long.
  for (int v = 0; v < 256; v += 42) {
    Bytes record{18};
    for (int i = 0; i < 42; ++i) record.push_back(static_cast<uint8_t>((v + i) & 0xFF));
    records.push_back(record);
  }
  TempFile journal(HexLines(records));
  TempFile received;
  Open({"--journal", journal.Path(), "--received", received.Path()});

  for (const Bytes& block : blocks)
    EXPECT_EQ(SendStream(block.data(), static_cast<uint8_t>(block.size())), 6);
  // Read while the register still runs, so a block has to be in the file by the time SendStream
  // has returned for it.
  EXPECT_EQ(received.Read(), HexLines(blocks));

  uint8_t buffer[VARDLINK_RECORD_BUFFER_SIZE];
  // GetFlowBill starts the transfer and hands over the bare record, type byte first. The loop
  // below therefore begins at the second record.
  ASSERT_EQ(GetFlowBill(buffer), 43);
  EXPECT_EQ(Bytes(buffer, buffer + 43), records[0]);
  // ReadStream takes the following blocks raw: 'F', the record, the check byte.
  for (size_t i = 1; i < records.size(); ++i) {
    uint8_t block[VARDLINK_STREAM_BUFFER_SIZE];
    // 44 counts the 'F' and the 43 bytes of the record; the check byte is not part of the result.
    ASSERT_EQ(ReadStream(block), 44) << "record " << i;
    EXPECT_EQ(block[0], 'F');
    EXPECT_EQ(Bytes(block + 1, block + 44), records[i]);
  }
  // With the last record taken by ReadStream, GetFlowBill meets the end of the journal and gives
  // 0.
  EXPECT_EQ(GetFlowBill(buffer), 0);
}

TEST_F(RegisterLine, NextHostMayOpenAfterOneEndedWithoutClosing) {
  // Starts the program without Open(), which would open COM1 in this process as well. The
  // constructor sets VARDLINK_COM1 before the child below opens the port.
  program_.emplace(std::vector<std::string>{"--journal", VREGISTER_EXAMPLE_JOURNAL});
  // The child reports through the text it returns: empty output means that it opened the port and
  // got its first record.
  const auto first_host = vardlink::test::RunInChild([] {
    uint8_t record[VARDLINK_RECORD_BUFFER_SIZE];
    if (OpenCom232(0) == -1 || SetupCom232(9600, 8, 1, 0, kReadTimeoutMs) != 1) return "no port";
    return GetFlowBill(record) == 12 ? "" : "no record";  // exits with the port open
  });
  ASSERT_EQ(first_host.output, "");
  // Its exclusive flag outlives it on the terminal, which the register holds
  // open, and would refuse every later open but root's.
  const int fd = open(program_->Terminal().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int exclusive = 1;
  // Waits up to 200 x 10 ms, about two seconds, for the flag to go, since the register needs a
  // moment to notice that the host has left.
  for (int i = 0; i < 200 && exclusive; ++i) {
    ASSERT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
    if (exclusive) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(fd);
  EXPECT_EQ(exclusive, 0) << "the terminal stays exclusive";
  ASSERT_NE(OpenCom232(0), -1);
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, kReadTimeoutMs), 1);
  uint8_t record[VARDLINK_RECORD_BUFFER_SIZE];
  EXPECT_EQ(GetFlowBill(record), 12) << "a new host, a new transfer";
}

// One row holds the results of a call, a block and a close made in that order on a single
// register, so a later result depends on the steps before it.
struct StationCase {
  const char* name;
  std::vector<std::string> args;
  int32_t address;      // called with RS485_CallECR
  int32_t call;         // its result
  int32_t send_stream;  // SendStream of a block while so called
  int32_t close;        // RS485_CloseECR's result
};

class RegisterStation : public RegisterLine, public ::testing::WithParamInterface<StationCase> {};

TEST_P(RegisterStation, AnswersOnlyItsOwnAddress) {
  const StationCase& c = GetParam();
  Open(c.args, kRs485);
  EXPECT_EQ(RS485_CallECR(c.address), c.call);
  const uint8_t block[] = {0x42};
  EXPECT_EQ(SendStream(block, sizeof block), c.send_stream);
  EXPECT_EQ(RS485_CloseECR(), c.close);
  // Released: silent again until called.
  if (c.close == 1) {
    // Reached just by the rows whose close gave 1. NoStation must stay out: without an address the
    // register answers 6 whether called or not.
    EXPECT_EQ(SendStream(block, sizeof block), 0);
  }
}

// 0x1285 reaches station 0x85 because the low byte alone counts. In NoiseFault the call reads a
// stray byte and gives 0, yet the register did take the call, as the 6 for the block shows.
INSTANTIATE_TEST_SUITE_P(
    Addresses, RegisterStation,
    ::testing::Values(StationCase{"OwnAddress", {"--address", "5"}, 5, 1, 6, 1},
                      StationCase{"LowByteOfAddress", {"--address", "0x85"}, 0x1285, 1, 6, 1},
                      StationCase{"OtherAddress", {"--address", "5"}, 6, 0, 0, 0},
                      StationCase{
                          "NoAckFault", {"--address", "5", "--fault", "no-ack"}, 5, 0, 0, 0},
                      // The station call reads exactly one byte.
                      StationCase{"NoiseFault", {"--address", "5", "--fault", "noise"}, 5, 0, 6, 0},
                      // No station: point to point, the calls go unanswered.
                      StationCase{"NoStation", {}, 5, 0, 6, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct LinkCase {
  const char* name;
  const char* old_target;  // what the path links to beforehand; nullptr: a plain file
  bool replaced;
};

class RegisterLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(RegisterLink, ReplacesOnlyALinkIntoDevPts) {
  const LinkCase& c = GetParam();
  // Reserves a path of its own in a fresh folder; the content shows later whether a plain file
  // there was left alone.
  TempFile old("kept");
  const std::string link = old.Path();
  if (c.old_target) {
    unlink(link.c_str());
    ASSERT_EQ(symlink(c.old_target, link.c_str()), 0);
  }
  {
    // Lives to the end of this block. Its destructor stops the program, so the lstat below sees
    // what remains after the exit.
    RegisterProgram program({"--link", link});
    char target[256] = {};
    // readlink adds no terminator; the zeroed array and the spare byte supply one. On a plain file
    // it fails and leaves the text empty, as the PlainFile row expects.
    [[maybe_unused]] const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (c.replaced) {
      EXPECT_EQ(target, program.Terminal());
    } else {
      EXPECT_EQ(program.Terminal(), "") << "started on a path it must not replace";
      EXPECT_EQ(target, std::string(c.old_target ? c.old_target : ""));
    }
  }
  struct stat st {};
  // lstat looks at the link itself, so a link whose target does not exist still counts as present.
  const bool present = lstat(link.c_str(), &st) == 0;
  EXPECT_EQ(present, !c.replaced) << "its own link goes at exit, anything else stays";
  // For the link rows, Read() would follow the link and return some other file's text.
  if (!c.old_target) {
    EXPECT_EQ(old.Read(), "kept");
  }
}

// "/dev/pts/../null" has the right prefix but leads out of the folder, so comparing prefixes is
// not enough. The relative link has more ".." than the folder is deep; the surplus ones stay at
// the root, and it ends at /dev/pts/9998.
INSTANTIATE_TEST_SUITE_P(OldPaths, RegisterLink,
                         ::testing::Values(LinkCase{"PlainFile", nullptr, false},
                                           LinkCase{"LinkElsewhere", "/etc/hostname", false},
                                           LinkCase{"LinkOutOfDevPts", "/dev/pts/../null", false},
                                           LinkCase{"OldTerminalLink", "/dev/pts/9999", true},
                                           LinkCase{"RelativeTerminalLink",
                                                    "../../../../../../../dev/pts/9998", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A link that a running register (or display) holds is not taken over.
TEST(RegisterLinkHeld, RefusesTheLinkOfARunningProgram) {
  TempFile spot("");
  const std::string link = spot.Path();
  // The path must be free, or the first program would meet a plain file and refuse to start.
  unlink(link.c_str());
  // Declared after `spot`, so it is destroyed first and removes its link before the folder goes.
  RegisterProgram first({"--link", link});
  ASSERT_NE(first.Terminal(), "");
  const ProgramRun second = RunProgram({"--link", link});
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_NE(second.err.find(link + " is the link of a program that is still running"),
            std::string::npos)
      << second.err;
  char target[256] = {};
  [[maybe_unused]] const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  EXPECT_EQ(target, first.Terminal());
}

// Exit code 2 goes with a wrong command line, 1 with a record, file or device that cannot be used.
struct RefusalCase {
  const char* name;
  const char* journal;  // the journal file's text, or nullptr for none
  std::vector<std::string> args;
  int exit_code;
  const char* message;  // in the error output; "FILE" stands for the journal's path
};

class RegisterRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RegisterRefusal, NamesTheFaultAndOpensNoLine) {
  const RefusalCase& c = GetParam();
  TempFile journal(c.journal ? c.journal : "");
  std::vector<std::string> args = c.args;
  if (c.journal) args.insert(args.end(), {"--journal", journal.Path()});
  const ProgramRun run = RunProgram(args);
  EXPECT_EQ(run.exit_code, c.exit_code);
  std::string message = c.message;
  // The journal's path is not known until the test runs. The message is then searched for as a
  // part of the error output, so a row may give just its telling piece.
  if (const size_t at = message.find("FILE"); at != std::string::npos)
    message.replace(at, 4, journal.Path());
  EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "") << "no terminal is offered";
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, RegisterRefusal,
    ::testing::Values(
        RefusalCase{"NotHex",
                    "# fine\n06 00\n06 0G\n",
                    {},
                    1,
                    "FILE:3: '0G' is not a byte in two hex digits"},
        RefusalCase{
            "TypeZero", "06 00\n\n00 01 02\n", {}, 1, "FILE:3: record type 0 is not 1 to 25"},
        RefusalCase{"Type26", "1A 00\n", {}, 1, "FILE:1: record type 26 is not 1 to 25"},
        RefusalCase{"Type1", "01\n", {}, 1, "FILE:1: records of type 1 are never accepted"},
        RefusalCase{"TooLong",
                    "06 00 00  # one too many\n",
                    {},
                    1,
                    "FILE:1: a type-6 record has 2 bytes, this one has 3"},
        RefusalCase{"Type7Count", "07 01 00\n", {}, 1, "FILE:1: a type-7 record has 2 + 6 x"},
        RefusalCase{"MissingFile",
                    nullptr,
                    {"--journal", "/nonexistent/j"},
                    1,
                    "/nonexistent/j: No such file or directory"},
        RefusalCase{"UnknownFault", nullptr, {"--fault", "sulk"}, 2, "unknown fault 'sulk'"},
        RefusalCase{"AddressRange", nullptr, {"--address", "256"}, 2, "--address: '256' is not"},
        RefusalCase{
            "LinkAndDevice", nullptr, {"--link", "/tmp/a", "--device", "/dev/null"}, 2, "exclude"},
        RefusalCase{"BaudWithoutDevice", nullptr, {"--baud", "19200"}, 2, "--baud needs --device"},
        RefusalCase{"MissingValue", nullptr, {"--log"}, 2, "--log needs a value"},
        RefusalCase{"EmptyLink", nullptr, {"--link", ""}, 2, "--link needs a value"},
        RefusalCase{"EmptyJoinedValue", nullptr, {"--journal="}, 2, "--journal needs a value"},
        RefusalCase{"UnknownOption",
                    nullptr,
                    {"--bogus=1"},
                    2,
                    "vardlink-register: unknown option '--bogus'\n"
                    "Try 'vardlink-register --help'.\n"},
        RefusalCase{"UnknownShortOption", nullptr, {"-x"}, 2, "unknown option '-x'"},
        RefusalCase{"ArgumentAfterEndOfOptions",
                    nullptr,
                    {"--", "--help"},
                    2,
                    "unexpected argument '--help'"},
        RefusalCase{"BackgroundWithoutItsDevice",
                    nullptr,
                    {"--background", "--device", "/nonexistent/ttyUSB9"},
                    1,
                    "/nonexistent/ttyUSB9 at 9600 baud: No such file or directory"},
        RefusalCase{"UnwritablePidFile",
                    nullptr,
                    {"--pid-file", "/nonexistent/pid"},
                    1,
                    "pid file /nonexistent/pid: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vregister::test
