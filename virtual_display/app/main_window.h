// SPDX-License-Identifier: MIT
// The virtual display's window: the face above, the line monitor below.
#pragma once

#include <QMainWindow>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <span>

#include "display_session.h"
#include "interpreter.h"
#include "terminal_line.h"

class QLabel;

namespace vdisplay {

class DisplayFace;
class LineMonitor;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kIdleFlushMs = DisplaySession::kIdleFlushMs;
  static constexpr int kBlinkMs = 500;
  // Changes are drawn at most this often, so that a flood of small reads
  // does not spend its time painting.
  static constexpr int kRefreshMs = 20;

  // line may be null: the window then only shows what receive() is given.
  MainWindow(std::unique_ptr<TerminalLine> line, const QString& link_path,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  // Takes the bytes as if they came from the line, and draws them at once.
  void Receive(std::span<const uint8_t> data);
  DisplaySession& Session() { return session_; }
  const Interpreter& GetInterpreter() const { return session_.GetInterpreter(); }
  DisplayFace& Face() { return *face_; }
  LineMonitor& Monitor() { return *monitor_; }

 private:
  void ShowChanges();
  void ShowStatus();

  DisplaySession session_;
  QString link_path_;
  DisplayFace* face_;
  LineMonitor* monitor_;
  QLabel* status_;
  QTimer blink_;
  QTimer refresh_;
  bool blink_lit_ = true;
};

}  // namespace vdisplay
