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

#include "temp_dir.h"

namespace vdisplay::test {
namespace {

namespace fs = std::filesystem;

class ProgramTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (display.state() != QProcess::NotRunning) {
      display.kill();
      display.waitForFinished(5000);
    }
  }

  void start(const QStringList& args) {
    display.start(VDISPLAY_BINARY, args);
    ASSERT_TRUE(display.waitForStarted(5000));
  }

  // The path printed as "Terminal: PATH", or empty after five seconds.
  QString terminalPath() {
    QRegularExpression pattern("^Terminal: (\\S+)$", QRegularExpression::MultilineOption);
    QByteArray out;
    for (int i = 0; i < 50; ++i) {
      display.waitForReadyRead(100);
      out += display.readAllStandardOutput();
      QRegularExpressionMatch match = pattern.match(QString::fromUtf8(out));
      if (match.hasMatch()) return match.captured(1);
    }
    return {};
  }

  TempDir temp;
  const fs::path& dir = temp.path();
  fs::path link = dir / "com1";
  QProcess display;
};

TEST_F(ProgramTest, PrintsItsTerminalLinksItAndRemovesTheLinkOnTerm) {
  start({"--link", QString::fromStdString(link), "--quit-after-ms", "20000"});
  QString terminal = terminalPath();
  ASSERT_TRUE(terminal.startsWith("/dev/pts/")) << terminal.toStdString();
  EXPECT_EQ(fs::read_symlink(link), terminal.toStdString());
  int fd = open(link.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "\x1f\x40", 2), 2);
  close(fd);
  kill(static_cast<pid_t>(display.processId()), SIGTERM);
  ASSERT_TRUE(display.waitForFinished(5000));
  EXPECT_EQ(display.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(display.exitCode(), 0);
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link)));
}

TEST_F(ProgramTest, EndsByItselfWithQuitAfter) {
  start({"--quit-after-ms", "200"});
  EXPECT_FALSE(terminalPath().isEmpty());
  ASSERT_TRUE(display.waitForFinished(5000));
  EXPECT_EQ(display.exitCode(), 0);
}

TEST_F(ProgramTest, RefusesToReplaceAFileWithItsLink) {
  std::ofstream(link) << "keep";
  start({"--link", QString::fromStdString(link)});
  ASSERT_TRUE(display.waitForFinished(5000));
  EXPECT_EQ(display.exitCode(), 1);
  EXPECT_TRUE(display.readAllStandardError().contains("not a symbolic link"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
}

TEST_F(ProgramTest, RejectsBadOptions) {
  start({"--baud", "fast"});
  ASSERT_TRUE(display.waitForFinished(5000));
  EXPECT_EQ(display.exitCode(), 2);
}

// The program without a window, as a script or CI job runs it: no display
// server and no platform chosen.
class HeadlessTest : public ProgramTest {
 protected:
  void startHeadless(const QStringList& extra) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    display.setProcessEnvironment(env);
    start(QStringList{"--headless", "--log", QString::fromStdString(log), "--quit-after-ms",
                      "60000"} +
          extra);
  }
  // Opens the display's terminal; -1 when it did not start.
  int openTerminal() {
    QString terminal = terminalPath();
    return terminal.isEmpty() ? -1 : open(terminal.toUtf8().constData(), O_RDWR | O_NOCTTY);
  }
  void endWithTerm() {
    kill(static_cast<pid_t>(display.processId()), SIGTERM);
    ASSERT_TRUE(display.waitForFinished(30000));
    EXPECT_EQ(display.exitCode(), 0) << display.readAllStandardError().toStdString();
  }
  std::vector<std::vector<std::string>> logLines() const {
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> fields;
      for (size_t start = 0;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      lines.push_back(fields);
    }
    return lines;
  }
  std::string faceText() const {
    std::ifstream in(face);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path log = dir / "line.log";
  fs::path face = dir / "face.txt";
};

TEST_F(HeadlessTest, LogsSkarnelsCommandsByNameAndWritesTheFace) {
  startHeadless({"--face", QString::fromStdString(face)});
  int fd = openTerminal();
  ASSERT_GE(fd, 0) << display.readAllStandardError().toStdString();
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
  for (size_t i = 0; i + 1 < std::size(cases); ++i) send(cases[i].bytes);
  for (int i = 0; i < 100 && faceText().find("SELF TEST") == std::string::npos; ++i)
    display.waitForFinished(50);
  EXPECT_NE(faceText().find("SELF TEST"), std::string::npos) << faceText();
  send(std::end(cases)[-1].bytes);
  close(fd);
  endWithTerm();

  auto lines = logLines();
  ASSERT_EQ(lines.size(), std::size(cases));
  QRegularExpression time("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$");
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 4u);
    EXPECT_TRUE(time.match(QString::fromStdString(lines[i][0])).hasMatch()) << lines[i][0];
    EXPECT_EQ(lines[i][1], cases[i].name);
    EXPECT_EQ(lines[i][3], cases[i].hex);
  }
}

// Peak resident memory of a process in kB, from /proc.
long peakKb(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}

TEST_F(HeadlessTest, BurstOfControlBytesIsLoggedByteForByteInBoundedMemory) {
  startHeadless({});
  int fd = openTerminal();
  ASSERT_GE(fd, 0) << display.readAllStandardError().toStdString();
  const long idleKb = peakKb(display.processId());
  std::vector<uint8_t> burst(1 << 20);
  for (size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<uint8_t>(i % 7);
  for (size_t done = 0; done < burst.size();) {
    ssize_t n = write(fd, burst.data() + done, burst.size() - done);
    ASSERT_GT(n, 0);
    done += static_cast<size_t>(n);
  }
  tcdrain(fd);
  // The display has read everything once its log stops growing.
  for (uintmax_t size = 0, last = 1; size != last;) {
    last = size;
    display.waitForFinished(300);
    size = fs::file_size(log);
  }
  const long burstKb = peakKb(display.processId());
  close(fd);
  endWithTerm();

  std::string logged;
  for (const auto& fields : logLines()) {
    ASSERT_EQ(fields.size(), 4u);
    if (!logged.empty()) logged += ' ';
    logged += fields[3];
  }
  std::string expected;
  for (uint8_t b : burst) {
    if (!expected.empty()) expected += ' ';
    expected += "0" + std::to_string(b);
  }
  EXPECT_EQ(logged.size(), expected.size());
  EXPECT_TRUE(logged == expected);
  std::printf("headless burst of 1 MiB: peak RSS %ld kB idle, %ld kB after\n", idleKb, burstKb);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's quarantine holds freed memory
  EXPECT_LT(burstKb - idleKb, 100 * 1024);
#endif
}

TEST_F(HeadlessTest, AnswersWithoutADisplayServer) {
  const struct {
    QStringList args;
    int exitCode;
    QString output;  // on standard output, or standard error for a failure
  } cases[] = {
      {{"--help"}, 0, "--headless"},
      {{"--version"}, 0, "skarnel-virtual-display " VDISPLAY_VERSION "\n"},
      {{"--bogus"}, 2, "Unknown option 'bogus'"},
      {{"--baud=fast"}, 2, "--baud needs a number, not fast"},
      {{"-platform", "offscreen", "--quit-after-ms=100"}, 0, "Terminal: /dev/pts/"},
      {{"--headless", "--log", "/nonexistent/line.log"}, 1, "log /nonexistent/line.log: No such"},
      {{"--headless", "--face=/nonexistent/face"}, 1, "face /nonexistent/face: No such"},
  };
  for (const auto& c : cases) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    display.setProcessEnvironment(env);
    start(c.args);
    ASSERT_TRUE(display.waitForFinished(5000));
    EXPECT_EQ(display.exitCode(), c.exitCode) << c.args.join(' ').toStdString();
    QString out = QString::fromUtf8(c.exitCode == 0 ? display.readAllStandardOutput()
                                                    : display.readAllStandardError());
    EXPECT_TRUE(out.contains(c.output)) << out.toStdString();
  }
}

// The launcher starts the display, hands its link to Skarnel as COM1, and
// stops the display when Skarnel ends. A script stands in for Skarnel.
class LauncherTest : public ProgramTest {
 protected:
  fs::path fakeSkarnel(const std::string& body) {
    fs::path fake = dir / "skarnel";
    std::ofstream(fake) << "#!/bin/sh\n" << body;
    fs::permissions(fake, fs::perms::owner_all);
    return fake;
  }
  void startLauncher(const fs::path& fake) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VIRTUAL_DISPLAY", VDISPLAY_BINARY);
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir));
    launcher.setProcessEnvironment(env);
    launcher.start(VDISPLAY_LAUNCHER, {QString::fromStdString(fake)});
    ASSERT_TRUE(launcher.waitForStarted(5000));
  }
  void TearDown() override {
    if (launcher.state() != QProcess::NotRunning) {
      launcher.kill();
      launcher.waitForFinished(5000);
    }
    ProgramTest::TearDown();
  }
  // The launcher's own directories for the link.
  size_t linkDirectories() const {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().filename().string().starts_with("virtual-display.")) ++count;
    return count;
  }

  QProcess launcher;
};

TEST_F(LauncherTest, PointsSkarnelAtTheDisplayAndStopsItAfter) {
  fs::path record = dir / "record";
  startLauncher(fakeSkarnel("readlink \"$VARDLINK_COM1\" > '" + record.string() + "'\n" +
                            "printf '\\037\\100' > \"$VARDLINK_COM1\"\nexit 7\n"));
  ASSERT_TRUE(launcher.waitForFinished(20000));
  EXPECT_EQ(launcher.exitCode(), 7) << launcher.readAllStandardError().toStdString();
  std::string target;
  std::getline(std::ifstream(record), target);
  EXPECT_TRUE(target.starts_with("/dev/pts/")) << target;
  EXPECT_EQ(linkDirectories(), 0u);  // display stopped, link gone
}

TEST_F(LauncherTest, TermStopsSkarnelAndTheDisplay) {
  fs::path pidFile = dir / "pid";
  startLauncher(fakeSkarnel("echo $$ > '" + pidFile.string() + "'\nexec sleep 30\n"));
  for (int i = 0; i < 100 && !fs::exists(pidFile); ++i) launcher.waitForFinished(100);
  ASSERT_TRUE(fs::exists(pidFile));
  pid_t fake = 0;
  std::ifstream(pidFile) >> fake;
  kill(static_cast<pid_t>(launcher.processId()), SIGTERM);
  ASSERT_TRUE(launcher.waitForFinished(10000));
  EXPECT_EQ(launcher.exitCode(), 143);
  EXPECT_NE(kill(fake, 0), 0);
  EXPECT_EQ(linkDirectories(), 0u);
}

// Its messages carry the name it was started by, as installed.
TEST_F(LauncherTest, MessagesNameTheInstalledLauncher) {
  const fs::path installed = dir / "skarnel-with-virtual-display";
  fs::copy_file(VDISPLAY_LAUNCHER, installed);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VIRTUAL_DISPLAY", VDISPLAY_BINARY);
  launcher.setProcessEnvironment(env);
  launcher.start(QString::fromStdString(installed), {"/nonexistent/skarnel"});
  ASSERT_TRUE(launcher.waitForFinished(10000));
  EXPECT_EQ(launcher.exitCode(), 1);
  const std::string err = launcher.readAllStandardError().toStdString();
  EXPECT_TRUE(err.starts_with("skarnel-with-virtual-display: Skarnel not found")) << err;
}

}  // namespace
}  // namespace vdisplay::test
