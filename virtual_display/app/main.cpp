// SPDX-License-Identifier: MIT
// skarnel-virtual-display: stands in for a customer display on a serial
// line and shows what it would show, with every command received; with
// --headless, without a window, for scripts and CI.
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

#include "command_line.h"
#include "display_session.h"
#include "main_window.h"
#include "project_version.h"
#include "quit_on_signal.h"
#include "session_outputs.h"
#include "terminal_line.h"
#include "terminal_link.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", vdisplay::kProgramName, message.c_str());
  return 1;
}

std::unique_ptr<vdisplay::TerminalLine> openLine(const vdisplay::Options& options,
                                                 std::string& error) {
  if (!options.devicePath.empty())
    return vdisplay::TerminalLine::openDevice(options.devicePath, options.baudRate, error);
  return vdisplay::TerminalLine::openPseudoTerminal(error);
}

// The log and the face file, opened before the line so that a bad path
// ends the program before anyone is pointed at it.
bool attachOutputs(const vdisplay::Options& options, vdisplay::DisplaySession& session,
                   std::string& error) {
  if (!options.logPath.empty()) {
    std::unique_ptr<vdisplay::EntryLog> log = vdisplay::EntryLog::open(options.logPath, error);
    if (!log) return false;
    session.setLog(std::move(log));
  }
  if (!options.facePath.empty()) {
    auto face = std::make_unique<vdisplay::FaceFile>(options.facePath);
    if (!face->update(session.interpreter().state(), error)) return false;
    session.setFaceFile(std::move(face));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Without a window, no display server is needed; Qt's own options are
  // then not taken out of the arguments.
  std::unique_ptr<QCoreApplication> app = vdisplay::needsNoWindow(argc, argv)
                                              ? std::make_unique<QCoreApplication>(argc, argv)
                                              : std::make_unique<QApplication>(argc, argv);
  QCoreApplication::setApplicationName(vdisplay::kProgramName);
  QCoreApplication::setApplicationVersion(SKARNEL_VERSION);
  std::string error;
  std::optional<vdisplay::Options> options = vdisplay::parseOptions(app->arguments(), error);
  if (!options) {
    std::fprintf(stderr, "%s: %s\n\n%s", vdisplay::kProgramName, error.c_str(),
                 vdisplay::usage().c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(vdisplay::usage().c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("%s %s\n", vdisplay::kProgramName, SKARNEL_VERSION);
    return 0;
  }

  vdisplay::QuitOnSignal quitOnSignal;  // before the link exists, so that a signal removes it
  std::unique_ptr<vdisplay::TerminalLine> line = openLine(*options, error);
  if (!line) return fail(error);
  const bool pseudoTerminal = line->isPseudoTerminal();
  const std::string terminalPath = line->terminalPath();

  std::unique_ptr<vdisplay::MainWindow> window;
  std::unique_ptr<vdisplay::DisplaySession> headless;
  if (options->headless) {
    headless = std::make_unique<vdisplay::DisplaySession>(std::move(line));
  } else {
    window = std::make_unique<vdisplay::MainWindow>(std::move(line),
                                                    QString::fromStdString(options->linkPath));
  }
  vdisplay::DisplaySession& session = headless ? *headless : window->session();
  if (!attachOutputs(*options, session, error)) return fail(error);

  std::unique_ptr<terminal_link::TerminalLink> link;
  if (!options->linkPath.empty()) {
    link = terminal_link::TerminalLink::Create(options->linkPath, terminalPath, error);
    if (!link) return fail(error);
  }
  // With --log -, the entries follow these lines on standard output.
  std::printf("%s: %s\n", pseudoTerminal ? "Terminal" : "Device", terminalPath.c_str());
  if (link) std::printf("Link: %s\n", link->Path().c_str());
  std::fflush(stdout);

  if (window) window->show();
  if (options->quitAfterMs >= 0)
    QTimer::singleShot(options->quitAfterMs, app.get(), &QCoreApplication::quit);
  int status = app->exec();
  session.finish();  // what the line left open is logged before the end
  return status;
}
