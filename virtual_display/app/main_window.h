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

  // line may be null: the window then only shows what receive() is given.
  MainWindow(std::unique_ptr<TerminalLine> line, const QString& linkPath,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  void receive(std::span<const uint8_t> data) { session_.receive(data); }
  DisplaySession& session() { return session_; }
  const Interpreter& interpreter() const { return session_.interpreter(); }
  DisplayFace& face() { return *face_; }
  LineMonitor& monitor() { return *monitor_; }

 private:
  void showStatus();

  DisplaySession session_;
  QString linkPath_;
  DisplayFace* face_;
  LineMonitor* monitor_;
  QLabel* status_;
  QTimer blink_;
  bool blinkLit_ = true;
};

}  // namespace vdisplay
