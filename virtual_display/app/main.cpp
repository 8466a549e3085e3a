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

#include "background.h"
#include "command_line.h"
#include "display_session.h"
#include "main_window.h"
#include "project_version.h"
#include "quit_on_signal.h"
#include "session_outputs.h"
#include "terminal_line.h"
#include "terminal_link.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", vdisplay::kProgramName, message.c_str());
  return 1;
}

std::unique_ptr<vdisplay::TerminalLine> OpenLine(const vdisplay::Options& options,
                                                 std::string& error) {
  if (!options.device_path.empty())
    return vdisplay::TerminalLine::OpenDevice(options.device_path, options.baud_rate, error);
  return vdisplay::TerminalLine::OpenPseudoTerminal(error);
}

// The log and the face file, opened before the line so that a bad path
// ends the program before anyone is pointed at it.
bool AttachOutputs(const vdisplay::Options& options, vdisplay::DisplaySession& session,
                   std::string& error) {
  if (!options.log_path.empty()) {
    std::unique_ptr<vdisplay::EntryLog> log = vdisplay::EntryLog::Open(options.log_path, error);
    if (!log) return false;
    session.SetLog(std::move(log));
  }
  if (!options.face_path.empty()) {
    auto face = std::make_unique<vdisplay::FaceFile>(options.face_path);
    if (!face->Update(session.GetInterpreter().State(), error)) return false;
    session.SetFaceFile(std::move(face));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Forks before Qt starts a thread; destroyed last, so that the pid file
  // goes once the rest is cleaned up.
  run_control::Launch launch;
  std::string error;
  if (!launch.Begin(vdisplay::WantsBackground(argc, argv), error)) return Fail(error);
  // Without a window, no display server is needed; Qt's own options are
  // then not taken out of the arguments.
  std::unique_ptr<QCoreApplication> app = vdisplay::NeedsNoWindow(argc, argv)
                                              ? std::make_unique<QCoreApplication>(argc, argv)
                                              : std::make_unique<QApplication>(argc, argv);
  QCoreApplication::setApplicationName(vdisplay::kProgramName);
  QCoreApplication::setApplicationVersion(SKARNEL_VERSION);
  std::optional<vdisplay::Options> options = vdisplay::ParseOptions(app->arguments(), error);
  if (!options) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", vdisplay::kProgramName, error.c_str(),
                 vdisplay::kProgramName);
    return 2;
  }
  if (options->help) {
    std::fputs(vdisplay::Usage().c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("%s %s\n", vdisplay::kProgramName, SKARNEL_VERSION);
    return 0;
  }

  if (!launch.WritePidFile(options->pid_file, error)) return Fail(error);
  vdisplay::QuitOnSignal quit_on_signal;  // before the link exists, so that a signal removes it
  std::unique_ptr<vdisplay::TerminalLine> line = OpenLine(*options, error);
  if (!line) return Fail(error);
  const bool pseudo_terminal = line->IsPseudoTerminal();
  const std::string terminal_path = line->TerminalPath();

  std::unique_ptr<vdisplay::MainWindow> window;
  std::unique_ptr<vdisplay::DisplaySession> headless;
  if (options->headless) {
    headless = std::make_unique<vdisplay::DisplaySession>(std::move(line));
  } else {
    window = std::make_unique<vdisplay::MainWindow>(std::move(line),
                                                    QString::fromStdString(options->link_path));
  }
  vdisplay::DisplaySession& session = headless ? *headless : window->Session();
  if (!AttachOutputs(*options, session, error)) return Fail(error);

  std::unique_ptr<terminal_link::TerminalLink> link;
  if (!options->link_path.empty()) {
    link = terminal_link::TerminalLink::Create(options->link_path, terminal_path, error);
    if (!link) return Fail(error);
  }
  // With --log -, the entries follow these lines on standard output.
  std::printf("%s: %s\n", pseudo_terminal ? "Terminal" : "Device", terminal_path.c_str());
  if (link) std::printf("Link: %s\n", link->Path().c_str());
  launch.Ready(options->log_path == "-");

  if (window) window->show();
  if (options->quit_after_ms >= 0)
    QTimer::singleShot(options->quit_after_ms, app.get(), &QCoreApplication::quit);
  int status = app->exec();
  session.Finish();  // what the line left open is logged before the end
  return status;
}
