// SPDX-License-Identifier: MIT
// The program itself: its terminal, its link, its exit; and the launcher.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
}  // namespace vdisplay::test
