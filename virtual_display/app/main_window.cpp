// SPDX-License-Identifier: MIT
#include "main_window.h"

#include <QLabel>
#include <QSplitter>
#include <QStatusBar>

#include "display_face.h"
#include "line_monitor.h"

namespace vdisplay {

// Ties a display session to the widgets that show it. Entries go straight from the session to the
// monitor, while the face, the scroll position and the status text wait for the single-shot
// refresh_ timer, which ends in ShowChanges(). A second timer only blinks the cursor. session_ is
// declared before face_, so its state exists when the face is built from it.
MainWindow::MainWindow(std::unique_ptr<TerminalLine> line, const QString& link_path,
                       QWidget* parent)
    : QMainWindow(parent),
      session_(std::move(line)),
      link_path_(link_path),
      face_(new DisplayFace(session_.GetInterpreter().State())),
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

  connect(&session_, &DisplaySession::EntriesReceived, monitor_, &LineMonitor::Append);
  refresh_.setSingleShot(true);
  refresh_.setInterval(kRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, &MainWindow::ShowChanges);
  connect(&session_, &DisplaySession::Changed, this, [this] {
    // A running timer is not restarted, or a steady stream would keep putting the drawing off.
    // Changes at 0, 5 and 15 ms share the drawing at 20 ms.
    if (!refresh_.isActive()) refresh_.start();
  });
  connect(&blink_, &QTimer::timeout, this,
          [this] { face_->SetCursorPhase(blink_lit_ = !blink_lit_); });
  blink_.start(kBlinkMs);
  ShowStatus();
}

MainWindow::~MainWindow() = default;

void MainWindow::Receive(std::span<const uint8_t> data) {
  session_.Receive(data);
  // The session's change signal may have started the timer; everything is drawn right below, so a
  // second drawing is not needed.
  refresh_.stop();
  ShowChanges();
}

void MainWindow::ShowChanges() {
  face_->Refresh();
  monitor_->ScrollToBottom();
  ShowStatus();
}

void MainWindow::ShowStatus() {
  const TerminalLine* line = session_.Line();
  QString text;
  if (!line) {
    text = "No line";
  } else if (line->IsPseudoTerminal()) {
    text = "Terminal: " + QString::fromStdString(line->TerminalPath());
    if (!link_path_.isEmpty()) text += "   Link: " + link_path_;
  } else {
    text = "Device: " + QString::fromStdString(line->TerminalPath());
  }
  if (session_.LineLost()) text += "   (line closed)";
  status_->setText(text + QString("   Bytes received: %1").arg(session_.BytesReceived()));
}

}  // namespace vdisplay
