// SPDX-License-Identifier: MIT
// vardlink-register: a virtual cash register for the library's block
// protocol, on a pseudo-terminal or a serial device.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "background.h"
#include "cash_register.h"
#include "exchange_log.h"
#include "journal_file.h"
#include "options.h"
#include "project_version.h"
#include "pty_pair.h"
#include "serial_end.h"
#include "stop_signals.h"
#include "terminal_link.h"

namespace {

// Brings the register up and hands it to CashRegister::Run, which lasts until a stop signal or the
// loss of the line. The journal and the output files are dealt with before the line is opened, so
// a bad file ends the program before a host can see a terminal. A usage error returns 2, other
// failures go through Fail and return 1. Since main returns instead of calling exit, its locals
// are destroyed in reverse order and do the cleaning up.
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr const char* kProgram = "vardlink-register";

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return kExitError;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vregister;
  std::string error;
  const std::optional<Options> options = ParseOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, error.c_str(), kProgram);
    return kExitUsage;
  }
  if (options->help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("%s %s\n", kProgram, SKARNEL_VERSION);
    return 0;
  }

  // Destroyed last: the pid file goes once the rest is cleaned up.
  run_control::Launch launch;
  if (!launch.Begin(options->background, error) || !launch.WritePidFile(options->pid_file, error))
    return Fail(error);
  run_control::StopSignals stop_signals;
  if (stop_signals.Fd() < 0) return Fail("pipe failed");
  // Writing to a pipe whose reader has gone now fails with an error instead of killing the process
  // before its cleanup.
  signal(SIGPIPE, SIG_IGN);

  std::vector<Bytes> journal;
  if (!options->journal.empty()) {
    auto records = ReadJournal(options->journal, error);
    if (!records) return Fail(error);
    journal = std::move(*records);
  }

  ExchangeLog log;
  ReceivedFile received;
  if (!log.Open(options->log, error) || !received.Open(options->received, error))
    return Fail(error);

  std::optional<pty_pair::DeviceEnd> end =
      options->device.empty() ? pty_pair::OpenRawPair(error)
                              : pty_pair::OpenRawDevice(options->device, options->baud, error);
  if (!end) return Fail(error);
  SerialEnd line(std::move(*end));
  // Declared after `line`, so the symbolic link is removed before the terminal it points to is
  // closed.
  std::unique_ptr<terminal_link::TerminalLink> link;
  if (!options->link.empty()) {
    link = terminal_link::TerminalLink::Create(options->link, line.Path(), error);
    if (!link) return Fail(error);
  }

  std::printf("%s\n", line.Path().c_str());
  // Comes after the link is made and the path printed, since --background promises both before it
  // returns.
  launch.Ready(options->log == "-");
  // The records are counted here because the journal is moved away below.
  std::string ready = line.Path() + ", " + std::to_string(journal.size()) + " journal records";
  if (options->address) ready += ", station " + std::to_string(*options->address);
  if (options->fault != Fault::kNone) ready += std::string(", fault ") + FaultLabel(options->fault);
  log.Entry("ready", ready, {});

  // Holds references to the line, the options, the log and the received file, so it must not
  // outlive them.
  CashRegister cash_register(line, *options, std::move(journal), log, received, stop_signals.Fd());
  const bool clean = cash_register.Run();
  log.Entry("stop", clean ? "signal" : "line gone", {});
  return clean ? 0 : Fail(line.Path() + ": the line is gone");
}
