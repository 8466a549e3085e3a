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

  // Every entry from now on also goes to the log; the face goes to its file
  // whenever its text changes.
  void setLog(std::unique_ptr<EntryLog> log) { log_ = std::move(log); }
  void setFaceFile(std::unique_ptr<FaceFile> face);

  void receive(std::span<const uint8_t> data);
  // Logs what is still open, as when the line goes quiet; for the end.
  void finish();

  const Interpreter& interpreter() const { return interpreter_; }
  const TerminalLine* line() const { return line_.get(); }
  uint64_t bytesReceived() const { return received_; }
  bool lineLost() const { return lineLost_; }

 signals:
  // Entries completed, in order; also logged by then.
  void entriesReceived(const std::vector<MonitorEntry>& entries);
  // The state changed (face, counters or the line).
  void changed();

 private:
  void readLine();
  void publish(const std::vector<MonitorEntry>& entries);
  void stateChanged();
  void tick();

  Interpreter interpreter_;
  std::unique_ptr<TerminalLine> line_;
  std::unique_ptr<EntryLog> log_;
  std::unique_ptr<FaceFile> face_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer idle_;
  QTimer ticker_;
  QTimer exclusiveFlag_;
  std::vector<uint8_t> buffer_;
  uint64_t received_ = 0;
  bool lineLost_ = false;
};

}  // namespace vdisplay
