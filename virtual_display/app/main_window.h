// SPDX-License-Identifier: MIT
// The virtual display's window: the face above, the line monitor below.
#pragma once

#include <QMainWindow>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <span>

#include "interpreter.h"
#include "terminal_line.h"

class QLabel;
class QSocketNotifier;

namespace vdisplay {

class DisplayFace;
class LineMonitor;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Quiet time after which an unfinished command or text run is logged.
  static constexpr int kIdleFlushMs = 300;
  // Speed of running messages; also how often the clock is refreshed.
  static constexpr int kTickMs = 300;
  static constexpr int kBlinkMs = 500;

  // line may be null: the window then only shows what receive() is given.
  MainWindow(std::unique_ptr<TerminalLine> line, const QString& linkPath,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  void receive(std::span<const uint8_t> data);
  const Interpreter& interpreter() const { return interpreter_; }
  DisplayFace& face() { return *face_; }
  LineMonitor& monitor() { return *monitor_; }

 private:
  void readLine();
  void flushIdle();
  void tick();
  void showStatus();

  Interpreter interpreter_;
  std::unique_ptr<TerminalLine> line_;
  QString linkPath_;
  QSocketNotifier* notifier_ = nullptr;
  DisplayFace* face_;
  LineMonitor* monitor_;
  QLabel* status_;
  QTimer idle_;
  QTimer ticker_;
  QTimer blink_;
  bool blinkLit_ = true;
  uint64_t received_ = 0;
  bool lineLost_ = false;
};

}  // namespace vdisplay
