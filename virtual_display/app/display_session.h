// SPDX-License-Identifier: MIT
// The display without its window: the line, the interpreter and their
// timers, with the log and the face file. Needs only Qt's event loop.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "interpreter.h"
#include "session_outputs.h"
#include "terminal_line.h"

class QSocketNotifier;

namespace vdisplay {

class DisplaySession : public QObject {
  Q_OBJECT

 public:
  // Quiet time after which an unfinished command or text run is logged.
  static constexpr int kIdleFlushMs = 300;
  // Speed of running messages; also how often the clock is refreshed.
  static constexpr int kTickMs = 300;
  // How often an exclusive flag left on the terminal is cleared.
  static constexpr int kExclusiveFlagMs = 250;

  // line may be null: the session then only takes what receive() is given.
  explicit DisplaySession(std::unique_ptr<TerminalLine> line, QObject* parent = nullptr);
  ~DisplaySession() override;

  // Every entry from now on also goes to the log, written when the line goes
  // quiet (and at the latest when EntryLog::kFlushBytes have gathered); the
  // face goes to its file whenever its text changes.
  void SetLog(std::unique_ptr<EntryLog> log) { log_ = std::move(log); }
  void SetFaceFile(std::unique_ptr<FaceFile> face);

  void Receive(std::span<const uint8_t> data);
  // Logs what is still open, as when the line goes quiet; for the end.
  void Finish();

  const Interpreter& GetInterpreter() const { return interpreter_; }
  const TerminalLine* Line() const { return line_.get(); }
  uint64_t BytesReceived() const { return received_; }
  bool LineLost() const { return line_lost_; }

 signals:
  // Entries completed, in order; also logged by then.
  void EntriesReceived(const std::vector<MonitorEntry>& entries);
  // The state changed (face, counters or the line).
  void Changed();

 private:
  void ReadLine();
  void FlushLog();
  void Publish(const std::vector<MonitorEntry>& entries);
  void StateChanged();
  void Tick();

  Interpreter interpreter_;
  std::unique_ptr<TerminalLine> line_;
  std::unique_ptr<EntryLog> log_;
  std::unique_ptr<FaceFile> face_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer idle_;
  QTimer ticker_;
  QTimer exclusive_flag_;
  std::vector<uint8_t> buffer_;
  uint64_t received_ = 0;
  bool line_lost_ = false;
};

}  // namespace vdisplay
