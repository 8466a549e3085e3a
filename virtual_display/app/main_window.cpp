// SPDX-License-Identifier: MIT
#include "main_window.h"

#include <QLabel>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStatusBar>

#include <vector>

#include "display_face.h"
#include "line_monitor.h"

namespace vdisplay {

MainWindow::MainWindow(std::unique_ptr<TerminalLine> line, const QString& linkPath, QWidget* parent)
    : QMainWindow(parent),
      line_(std::move(line)),
      linkPath_(linkPath),
      face_(new DisplayFace(interpreter_.state())),
      monitor_(new LineMonitor),
      status_(new QLabel) {
  setWindowTitle("Virtual customer display");
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(face_);
  splitter->addWidget(monitor_);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({400, 320});
  setCentralWidget(splitter);
  statusBar()->addWidget(status_, 1);
  resize(1000, 720);

  if (line_) {
    notifier_ = new QSocketNotifier(line_->readDescriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &MainWindow::readLine);
  }
  idle_.setSingleShot(true);
  idle_.setInterval(kIdleFlushMs);
  connect(&idle_, &QTimer::timeout, this, &MainWindow::flushIdle);
  connect(&ticker_, &QTimer::timeout, this, &MainWindow::tick);
  ticker_.start(kTickMs);
  connect(&blink_, &QTimer::timeout, this,
          [this] { face_->setCursorPhase(blinkLit_ = !blinkLit_); });
  blink_.start(kBlinkMs);
  showStatus();
}

MainWindow::~MainWindow() = default;

void MainWindow::receive(std::span<const uint8_t> data) {
  received_ += data.size();
  monitor_->append(interpreter_.feed(data));
  if (interpreter_.hasOpenInput()) idle_.start();
  face_->refresh();
  showStatus();
}

void MainWindow::readLine() {
  std::vector<uint8_t> data;
  bool alive = line_->readAvailable(data);
  if (!data.empty()) receive(data);
  if (!alive) {
    notifier_->setEnabled(false);
    lineLost_ = true;
    showStatus();
  }
}

void MainWindow::flushIdle() {
  monitor_->append(interpreter_.flush());
  face_->refresh();
}

void MainWindow::tick() {
  if (line_) line_->dropExclusiveFlag();
  const TextScreen& screen = interpreter_.state().screen;
  if (screen.runningMessages().empty() && !screen.clockShown()) return;
  interpreter_.tick();
  face_->refresh();
}

void MainWindow::showStatus() {
  QString text;
  if (!line_) {
    text = "No line";
  } else if (line_->isPseudoTerminal()) {
    text = "Terminal: " + QString::fromStdString(line_->terminalPath());
    if (!linkPath_.isEmpty()) text += "   Link: " + linkPath_;
  } else {
    text = "Device: " + QString::fromStdString(line_->terminalPath());
  }
  if (lineLost_) text += "   (line closed)";
  status_->setText(text + QString("   Bytes received: %1").arg(received_));
}

}  // namespace vdisplay
