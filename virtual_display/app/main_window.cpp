// SPDX-License-Identifier: MIT
#include "main_window.h"

#include <QLabel>
#include <QSplitter>
#include <QStatusBar>

#include "display_face.h"
#include "line_monitor.h"

namespace vdisplay {

MainWindow::MainWindow(std::unique_ptr<TerminalLine> line, const QString& linkPath, QWidget* parent)
    : QMainWindow(parent),
      session_(std::move(line)),
      linkPath_(linkPath),
      face_(new DisplayFace(session_.interpreter().State())),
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

  connect(&session_, &DisplaySession::entriesReceived, monitor_, &LineMonitor::append);
  refresh_.setSingleShot(true);
  refresh_.setInterval(kRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, &MainWindow::showChanges);
  connect(&session_, &DisplaySession::changed, this, [this] {
    if (!refresh_.isActive()) refresh_.start();
  });
  connect(&blink_, &QTimer::timeout, this,
          [this] { face_->setCursorPhase(blinkLit_ = !blinkLit_); });
  blink_.start(kBlinkMs);
  showStatus();
}

MainWindow::~MainWindow() = default;

void MainWindow::receive(std::span<const uint8_t> data) {
  session_.receive(data);
  refresh_.stop();
  showChanges();
}

void MainWindow::showChanges() {
  face_->refresh();
  monitor_->scrollToBottom();
  showStatus();
}

void MainWindow::showStatus() {
  const TerminalLine* line = session_.line();
  QString text;
  if (!line) {
    text = "No line";
  } else if (line->isPseudoTerminal()) {
    text = "Terminal: " + QString::fromStdString(line->terminalPath());
    if (!linkPath_.isEmpty()) text += "   Link: " + linkPath_;
  } else {
    text = "Device: " + QString::fromStdString(line->terminalPath());
  }
  if (session_.lineLost()) text += "   (line closed)";
  status_->setText(text + QString("   Bytes received: %1").arg(session_.bytesReceived()));
}

}  // namespace vdisplay
