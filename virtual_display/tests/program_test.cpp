// SPDX-License-Identifier: MIT
// The program itself: its terminal, its link, its exit; and the launcher.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "temp_dir.h"

namespace vdisplay::test {
namespace {

namespace fs = std::filesystem;

class ProgramTest : public ::testing::Test {
 protected:
  // Reached with the display still running when a check failed before its end.
  void TearDown() override {
    if (display_.state() != QProcess::NotRunning) {
      display_.kill();
      display_.waitForFinished(5000);
    }
  }

  void Start(const QStringList& args) {
    display_.start(VDISPLAY_BINARY, args);
    ASSERT_TRUE(display_.waitForStarted(5000));
  }

  // The path printed as "Terminal: PATH", or empty after five seconds.
  QString TerminalPath() {
    // The multiline option lets the pattern match one line among others.
    QRegularExpression pattern("^Terminal: (\\S+)$", QRegularExpression::MultilineOption);
    // Collected over the reads, as the line may arrive in pieces. What is read here is gone from
    // the process's output, so a later read does not see it.
    QByteArray out;
    for (int i = 0; i < 50; ++i) {
      display_.waitForReadyRead(100);
      out += display_.readAllStandardOutput();
      QRegularExpressionMatch match = pattern.match(QString::fromUtf8(out));
      if (match.hasMatch()) return match.captured(1);
    }
    return {};
  }

  // The order matters: members are initialised as declared, and the two paths are built from the
  // directory. The process comes last and so is destroyed before the directory.
  TempDir temp_;
  const fs::path& dir_ = temp_.Path();
  fs::path link_ = dir_ / "com1";
  QProcess display_;
};

TEST_F(ProgramTest, PrintsItsTerminalLinksItAndRemovesTheLinkOnEachStopSignal) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // The time limit ends a display that a failed test might leave behind.
    Start({"--link", QString::fromStdString(link_), "--quit-after-ms", "20000"});
    QString terminal = TerminalPath();
    ASSERT_TRUE(terminal.startsWith("/dev/pts/")) << terminal.toStdString();
    EXPECT_EQ(fs::read_symlink(link_), terminal.toStdString());
    int fd = open(link_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // Goes through the link, so it shows that the link leads to a terminal that takes data.
    EXPECT_EQ(write(fd, "\x1f\x40", 2), 2);
    close(fd);
    kill(static_cast<pid_t>(display_.processId()), signal);
    ASSERT_TRUE(display_.waitForFinished(5000));
    // QProcess reports a process killed by a signal as a crash, so a normal exit proves that the
    // display caught the signal and shut itself down.
    EXPECT_EQ(display_.exitStatus(), QProcess::NormalExit) << strsignal(signal);
    EXPECT_EQ(display_.exitCode(), 0) << strsignal(signal);
    // symlink_status looks at the link itself. A check that follows it would also find nothing
    // when the link was left behind, because its terminal is gone by then.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link_))) << strsignal(signal);
    EXPECT_FALSE(fs::exists(link_.string() + ".lock")) << strsignal(signal);
  }
}

TEST_F(ProgramTest, EndsByItselfWithQuitAfter) {
  Start({"--quit-after-ms", "200"});
  EXPECT_FALSE(TerminalPath().isEmpty());
  ASSERT_TRUE(display_.waitForFinished(5000));
  EXPECT_EQ(display_.exitCode(), 0);
}

TEST_F(ProgramTest, RefusesToReplaceAFileWithItsLink) {
  std::ofstream(link_) << "keep";
  Start({"--link", QString::fromStdString(link_)});
  ASSERT_TRUE(display_.waitForFinished(5000));
  // Exit code 1 is for a start that fails; wrong options give 2.
  EXPECT_EQ(display_.exitCode(), 1);
  EXPECT_TRUE(display_.readAllStandardError().contains("not a symbolic link"));
  // The refusal must leave the file in place, and not swap it for a link.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link_)));
}

TEST_F(ProgramTest, RejectsBadOptions) {
  Start({"--baud", "fast"});
  ASSERT_TRUE(display_.waitForFinished(5000));
  EXPECT_EQ(display_.exitCode(), 2);
}

// The program without a window, as a script or CI job runs it: no display
// server and no platform chosen.
class HeadlessTest : public ProgramTest {
 protected:
  void StartHeadless(const QStringList& extra) {
    // A copy of the test's own environment without the three variables, since a platform chosen
    // for the test run would otherwise reach the display too.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    display_.setProcessEnvironment(env);
    Start(QStringList{"--headless", "--log", QString::fromStdString(log_), "--quit-after-ms",
                      "60000"} +
          extra);
  }
  // Opens the display's terminal; -1 when it did not start.
  int OpenTerminal() {
    QString terminal = TerminalPath();
    return terminal.isEmpty() ? -1 : open(terminal.toUtf8().constData(), O_RDWR | O_NOCTTY);
  }
  void EndWithTerm() {
    // The process id is valid only while the display runs, so this must come before any wait for
    // its end.
    kill(static_cast<pid_t>(display_.processId()), SIGTERM);
    ASSERT_TRUE(display_.waitForFinished(30000));
    EXPECT_EQ(display_.exitCode(), 0) << display_.readAllStandardError().toStdString();
  }
  // Splits each log line at its tabs. The tests read field 0 as the time, 1 as the name and 3 as
  // the bytes in hex.
  std::vector<std::vector<std::string>> LogLines() const {
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> fields;
      for (size_t start = 0;;) {
        size_t tab = line.find('\t', start);
        // In the last field tab is npos, and the huge length is cut to the end of the line. For
        // "a<tab>b" the fields are [0,1) and then everything from 2.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      lines.push_back(fields);
    }
    return lines;
  }
  // Gives an empty string while the file does not exist yet, so it can be called in a loop until
  // the face appears.
  std::string FaceText() const {
    std::ifstream in(face_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path log_ = dir_ / "line.log";
  fs::path face_ = dir_ / "face.txt";
};

TEST_F(HeadlessTest, LogsSkarnelsCommandsByNameAndWritesTheFace) {
  StartHeadless({"--face", QString::fromStdString(face_)});
  int fd = OpenTerminal();
  ASSERT_GE(fd, 0) << display_.readAllStandardError().toStdString();
  // One row for each expected log line, in the order sent.
  const struct {
    std::string bytes;
    const char* name;
    const char* hex;
  } cases[] = {
      {"\x0c", "Clear display", "0C"},
      {"\x1b\x51\x41Hello\x0d", "Upper line message", "1B 51 41 48 65 6C 6C 6F 0D"},
      {"\x1f\x40", "Self test", "1F 40"},
      {"abc", "Text", "61 62 63"},  // still open at SIGTERM: logged on the way out
  };
  auto send = [&](const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  };
  // Holds back the last row, which has to be unfinished text when the signal comes.
  for (size_t i = 0; i + 1 < std::size(cases); ++i) send(cases[i].bytes);
  for (int i = 0; i < 100 && FaceText().find("SELF TEST") == std::string::npos; ++i)
    display_.waitForFinished(50);
  // The wait above lasts up to five seconds, in steps of 50 ms that return at once if the display
  // ends.
  EXPECT_NE(FaceText().find("SELF TEST"), std::string::npos) << FaceText();
  // The log is written in pieces; a quiet line has it written out.
  auto logged = [&] {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (int i = 0; i < 200 && logged().find("\tSelf test\t") == std::string::npos; ++i)
    display_.waitForFinished(50);
  EXPECT_NE(logged().find("\tSelf test\t"), std::string::npos) << logged();
  // Sent only after the self test is in the log file, so that "abc" is the one entry still open at
  // the end.
  send(std::end(cases)[-1].bytes);
  close(fd);
  EndWithTerm();

  auto lines = LogLines();
  // The exact count also rules out extra entries, for instance text split in two.
  ASSERT_EQ(lines.size(), std::size(cases));
  // Hours, minutes, seconds and milliseconds, as in 12:34:56.789.
  QRegularExpression time("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$");
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 4u);
    EXPECT_TRUE(time.match(QString::fromStdString(lines[i][0])).hasMatch()) << lines[i][0];
    EXPECT_EQ(lines[i][1], cases[i].name);
    EXPECT_EQ(lines[i][3], cases[i].hex);
  }
}

// Peak resident memory of a process in kB, from /proc.
long PeakKb(qint64 pid) {
  // The line reads like "VmHWM: 1234 kB". Dropping the six characters of the label leaves the
  // number, and stol skips the blanks and stops before the unit. A process that has ended gives
  // -1.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}

TEST_F(HeadlessTest, BurstOfControlBytesIsLoggedByteForByteInBoundedMemory) {
  StartHeadless({});
  int fd = OpenTerminal();
  ASSERT_GE(fd, 0) << display_.readAllStandardError().toStdString();
  // A peak never falls, so the difference from this value is what the burst added.
  const long idle_kb = PeakKb(display_.processId());
  std::vector<uint8_t> burst(1 << 20);
  // The values 0 to 6 include 02, which opens commands, so the burst is full of broken commands.
  for (size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<uint8_t>(i % 7);
  for (size_t done = 0; done < burst.size();) {
    // A terminal takes only as much as its buffer has room for, so a write may be partial and the
    // loop goes on from there.
    ssize_t n = write(fd, burst.data() + done, burst.size() - done);
    ASSERT_GT(n, 0);
    done += static_cast<size_t>(n);
  }
  tcdrain(fd);
  // The display has read everything once its log stops growing.
  for (uintmax_t size = 0, last = 1; size != last;) {
    // The start values differ so that the body runs at least once. The loop ends when two sizes
    // 300 ms apart are equal.
    last = size;
    display_.waitForFinished(300);
    size = fs::file_size(log_);
  }
  // Read before the display is stopped, as its entry in /proc goes away with it.
  const long burst_kb = PeakKb(display_.processId());
  close(fd);
  EndWithTerm();

  std::string logged;
  for (const auto& fields : LogLines()) {
    ASSERT_EQ(fields.size(), 4u);
    // Joined with single blanks across entries, so the comparison does not depend on where one
    // entry ends and the next begins.
    if (!logged.empty()) logged += ' ';
    logged += fields[3];
  }
  std::string expected;
  for (uint8_t b : burst) {
    if (!expected.empty()) expected += ' ';
    // A zero and one digit is the right hex form only because no value is above 6.
    expected += "0" + std::to_string(b);
  }
  EXPECT_EQ(logged.size(), expected.size());
  // A plain truth check keeps a failure from printing both strings, each of 3 * 2^20 - 1
  // characters.
  EXPECT_TRUE(logged == expected);
  std::printf("headless burst of 1 MiB: peak RSS %ld kB idle, %ld kB after\n", idle_kb, burst_kb);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's quarantine holds freed memory
  // Both values are in kB, so the limit is 100 MiB for a burst of 1 MiB.
  EXPECT_LT(burst_kb - idle_kb, 100 * 1024);
#endif
}

TEST_F(HeadlessTest, AnswersWithoutADisplayServer) {
  const struct {
    QStringList args;
    int exit_code;
    QString output;  // on standard output, or standard error for a failure
  } cases[] = {
      {{"--help"}, 0, "--headless"},
      {{"--version"}, 0, "skarnel-virtual-display " VDISPLAY_VERSION "\n"},
      {{"-V"}, 0, "skarnel-virtual-display " VDISPLAY_VERSION "\n"},
      {{"--bogus"},
       2,
       "skarnel-virtual-display: Unknown option 'bogus'.\n"
       "Try 'skarnel-virtual-display --help'.\n"},
      {{"--headless", "--pid-file=/nonexistent/pid"}, 1, "pid file /nonexistent/pid: No such"},
      {{"--baud=fast"}, 2, "--baud needs a number, not fast"},
      {{"-platform", "offscreen", "--quit-after-ms=100"}, 0, "Terminal: /dev/pts/"},
      {{"--headless", "--log", "/nonexistent/line.log"}, 1, "log /nonexistent/line.log: No such"},
      {{"--headless", "--face=/nonexistent/face"}, 1, "face /nonexistent/face: No such"},
  };
  // Each row needs the process before it to have ended, as one QProcess is started again and
  // again. The expected text need only occur somewhere in the output.
  for (const auto& c : cases) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    display_.setProcessEnvironment(env);
    Start(c.args);
    ASSERT_TRUE(display_.waitForFinished(5000));
    EXPECT_EQ(display_.exitCode(), c.exit_code) << c.args.join(' ').toStdString();
    QString out = QString::fromUtf8(c.exit_code == 0 ? display_.readAllStandardOutput()
                                                     : display_.readAllStandardError());
    EXPECT_TRUE(out.contains(c.output)) << out.toStdString();
  }
}

TEST_F(HeadlessTest, InTheBackgroundReturnsOnceItsLinkIsReady) {
  const fs::path pid_file = dir_ / "display.pid";
  // The process started here ends while the display lives on, out of reach of TearDown(). The time
  // limit in StartHeadless() ends it if the test stops early.
  StartHeadless({"--background", "--pid-file", QString::fromStdString(pid_file), "--link",
                 QString::fromStdString(link_)});
  ASSERT_TRUE(display_.waitForFinished(10000));
  ASSERT_EQ(display_.exitCode(), 0) << display_.readAllStandardError().toStdString();
  // Compared in full below: the terminal and the link, one line each, and nothing else.
  const std::string out = display_.readAllStandardOutput().toStdString();
  ASSERT_TRUE(fs::is_symlink(fs::symlink_status(link_))) << out;
  EXPECT_EQ(out,
            "Terminal: " + fs::read_symlink(link_).string() + "\nLink: " + link_.string() + "\n");
  pid_t pid = 0;
  std::ifstream(pid_file) >> pid;
  // A pid of 0 would make kill() signal the test's own process group, and 1 is the init process.
  // The check stops the test before that can happen.
  ASSERT_GT(pid, 1);
  int fd = open(link_.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "\x1f\x40", 2), 2);
  tcdrain(fd);
  close(fd);
  // The display is no longer the process that QProcess started, so its end is seen by polling for
  // the pid file, for up to ten seconds.
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  // The pid file goes last, once the log is written and the link removed.
  for (int i = 0; i < 1000 && fs::exists(pid_file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(fs::exists(pid_file));
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link_)));
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0][1], "Self test");
}

// The launcher starts the display, hands its link to Skarnel as COM1, and
// stops the display when Skarnel ends. A script stands in for Skarnel.
class LauncherTest : public ProgramTest {
 protected:
  // Writes a shell script under the test's directory. The stream is a temporary, closed when its
  // statement ends, so the script is complete before it is made executable and run.
  fs::path FakeSkarnel(const std::string& body) {
    fs::path fake = dir_ / "skarnel";
    std::ofstream(fake) << "#!/bin/sh\n" << body;
    fs::permissions(fake, fs::perms::owner_all);
    return fake;
  }
  void StartLauncher(const fs::path& fake) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Makes the launcher start the display that was built along with this test.
    env.insert("VIRTUAL_DISPLAY", VDISPLAY_BINARY);
    // Puts the launcher's link directory inside the test's own, where LinkDirectories() counts
    // what is left.
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir_));
    launcher_.setProcessEnvironment(env);
    launcher_.start(VDISPLAY_LAUNCHER, {QString::fromStdString(fake)});
    ASSERT_TRUE(launcher_.waitForStarted(5000));
  }
  // The launcher is stopped first, then the base class deals with its own process.
  void TearDown() override {
    if (launcher_.state() != QProcess::NotRunning) {
      launcher_.kill();
      launcher_.waitForFinished(5000);
    }
    ProgramTest::TearDown();
  }
  // The launcher's own directories for the link.
  size_t LinkDirectories() const {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename().string().starts_with("virtual-display.")) ++count;
    return count;
  }

  QProcess launcher_;
};

TEST_F(LauncherTest, PointsSkarnelAtTheDisplayAndStopsItAfter) {
  fs::path record = dir_ / "record";
  // The script notes where the link leads, then sends the self test through it: octal 037 and 100
  // are 1F and 40. The unusual exit code 7 shows that the launcher passes on the script's own
  // result.
  StartLauncher(FakeSkarnel("readlink \"$VARDLINK_COM1\" > '" + record.string() + "'\n" +
                            "printf '\\037\\100' > \"$VARDLINK_COM1\"\nexit 7\n"));
  ASSERT_TRUE(launcher_.waitForFinished(20000));
  EXPECT_EQ(launcher_.exitCode(), 7) << launcher_.readAllStandardError().toStdString();
  std::string target;
  std::getline(std::ifstream(record), target);
  EXPECT_TRUE(target.starts_with("/dev/pts/")) << target;
  EXPECT_EQ(LinkDirectories(), 0u);  // display stopped, link gone
}

TEST_F(LauncherTest, TermStopsSkarnelAndTheDisplay) {
  fs::path pid_file = dir_ / "pid";
  // exec replaces the shell by sleep under the same process id, so the id in the file is that of
  // the process the launcher has to stop.
  StartLauncher(FakeSkarnel("echo $$ > '" + pid_file.string() + "'\nexec sleep 30\n"));
  for (int i = 0; i < 100 && !fs::exists(pid_file); ++i) launcher_.waitForFinished(100);
  ASSERT_TRUE(fs::exists(pid_file));
  pid_t fake = 0;
  std::ifstream(pid_file) >> fake;
  kill(static_cast<pid_t>(launcher_.processId()), SIGTERM);
  ASSERT_TRUE(launcher_.waitForFinished(10000));
  // 143 is 128 + 15, the shell's usual code for an end by SIGTERM.
  EXPECT_EQ(launcher_.exitCode(), 143);
  // Signal 0 sends nothing and only asks whether the process exists; a failure means that it is
  // gone.
  EXPECT_NE(kill(fake, 0), 0);
  EXPECT_EQ(LinkDirectories(), 0u);
}

// Its own options, and Skarnel's refusal of a wrong one passed on as its own,
// before the display starts; Qt's options go to Skarnel after the launcher's
// placement, so that they win.
TEST_F(LauncherTest, AnswersItsOptionsAndPassesTheRestToSkarnel) {
  // A copy under the installed name, because the expected messages begin with the name of the file
  // that was started.
  const fs::path installed = dir_ / "skarnel-with-virtual-display";
  fs::copy_file(VDISPLAY_LAUNCHER, installed);
  const fs::path record = dir_ / "arguments";
  // Refuses -x as Skarnel would; otherwise records its arguments.
  const fs::path fake = FakeSkarnel(
      "for a; do [ \"$a\" = -x ] && { echo \"skarnel: unknown option '-x'\" >&2; exit 2; }; done\n"
      "[ \"$1\" = --version ] && exit 0\n"
      "echo \"$*\" > '" +
      record.string() + "'\n");
  const QString skarnel = QString::fromStdString(fake);
  const QString me = "skarnel-with-virtual-display";
  // The refusal row expects the launcher's name where the script wrote "skarnel:", with the hint
  // to its own help added. The last row is the only one that reaches a full start.
  const struct {
    QStringList args;
    int exit_code;
    QString output;  // on standard output, or standard error for a failure
  } cases[] = {
      {{"--help"}, 0, "Usage: " + me + " [--] [SKARNEL]"},
      {{"-h"}, 0, "Usage: " + me + " "},
      {{"--version"}, 0, me + " " VDISPLAY_VERSION "\n"},
      {{"-V"}, 0, me + " " VDISPLAY_VERSION "\n"},
      {{"-V", "extra"}, 2, me + ": unexpected argument 'extra'\nTry '" + me + " --help'.\n"},
      {{skarnel, "-platform", "offscreen", "-x"},
       2,
       me + ": unknown option '-x'\nTry '" + me + " --help'.\n"},
      {{"--", skarnel, "-platform", "offscreen"}, 0, "Skarnel's COM1 is the virtual display"},
  };
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VIRTUAL_DISPLAY", VDISPLAY_BINARY);
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir_));
  launcher_.setProcessEnvironment(env);
  for (const auto& c : cases) {
    // Without this, a record from an earlier row would pass for a start in this one.
    fs::remove(record);
    launcher_.start(QString::fromStdString(installed), c.args);
    ASSERT_TRUE(launcher_.waitForFinished(20000));
    EXPECT_EQ(launcher_.exitCode(), c.exit_code) << c.args.join(' ').toStdString();
    const QString out = QString::fromUtf8(c.exit_code == 0 ? launcher_.readAllStandardOutput()
                                                           : launcher_.readAllStandardError());
    EXPECT_TRUE(out.contains(c.output))
        << c.args.join(' ').toStdString() << ": " << out.toStdString();
    // Skarnel started only when all was well.
    EXPECT_EQ(fs::exists(record), c.output.startsWith("Skarnel's"))
        << c.args.join(' ').toStdString();
  }
  // The record left by the last row, which therefore has to stay last in the table.
  std::string arguments;
  std::getline(std::ifstream(record), arguments);
  // Neither the "--" nor the program's path is handed on. The placement comes first, then the
  // caller's options in their order.
  EXPECT_EQ(arguments, "-qwindowgeometry -0-0 -platform offscreen");
}

// Its messages carry the name it was started by, as installed.
TEST_F(LauncherTest, MessagesNameTheInstalledLauncher) {
  const fs::path installed = dir_ / "skarnel-with-virtual-display";
  fs::copy_file(VDISPLAY_LAUNCHER, installed);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VIRTUAL_DISPLAY", VDISPLAY_BINARY);
  launcher_.setProcessEnvironment(env);
  // The path leads nowhere, so the launcher has to report this itself and end with code 1.
  launcher_.start(QString::fromStdString(installed), {"/nonexistent/skarnel"});
  ASSERT_TRUE(launcher_.waitForFinished(10000));
  EXPECT_EQ(launcher_.exitCode(), 1);
  const std::string err = launcher_.readAllStandardError().toStdString();
  EXPECT_TRUE(err.starts_with("skarnel-with-virtual-display: Skarnel not found")) << err;
}

}  // namespace
}  // namespace vdisplay::test
