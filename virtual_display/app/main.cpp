// SPDX-License-Identifier: MIT
// virtual_display: stands in for a customer display on a serial line and
// shows what it would show, with every command received.
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "main_window.h"
#include "quit_on_signal.h"
#include "terminal_line.h"
#include "terminal_link.h"

namespace {

std::unique_ptr<vdisplay::TerminalLine> openLine(const vdisplay::Options& options,
                                                 std::string& error) {
  if (!options.devicePath.empty())
    return vdisplay::TerminalLine::openDevice(options.devicePath, options.baudRate, error);
  return vdisplay::TerminalLine::openPseudoTerminal(error);
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  std::optional<vdisplay::Options> options =
      vdisplay::parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "virtual_display: %s\n%s", error.c_str(), vdisplay::kUsage);
    return 2;
  }
  if (options->help) {
    std::fputs(vdisplay::kUsage, stdout);
    return 0;
  }
  QApplication app(argc, argv);
  vdisplay::QuitOnSignal quitOnSignal;  // before the link exists, so that a signal removes it
  std::unique_ptr<vdisplay::TerminalLine> line = openLine(*options, error);
  if (!line) {
    std::fprintf(stderr, "virtual_display: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<vdisplay::TerminalLink> link;
  if (!options->linkPath.empty()) {
    link = vdisplay::TerminalLink::create(options->linkPath, line->terminalPath(), error);
    if (!link) {
      std::fprintf(stderr, "virtual_display: %s\n", error.c_str());
      return 1;
    }
  }
  std::printf("%s: %s\n", line->isPseudoTerminal() ? "Terminal" : "Device",
              line->terminalPath().c_str());
  if (link) std::printf("Link: %s\n", link->path().c_str());
  std::fflush(stdout);

  vdisplay::MainWindow window(std::move(line),
                              link ? QString::fromStdString(link->path()) : QString());
  window.show();
  if (options->quitAfterMs >= 0)
    QTimer::singleShot(options->quitAfterMs, &app, &QApplication::quit);
  return app.exec();
}
