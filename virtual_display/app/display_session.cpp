// SPDX-License-Identifier: MIT
#include "display_session.h"

#include <QSocketNotifier>

namespace vdisplay {

// Connects the line, the interpreter, the log and the face file, driven by Qt's event loop. Bytes
// read from the line go through Receive to the interpreter; finished entries go to the log and
// then to listeners, and the new state goes to the face file before Changed is emitted. The idle
// timer flushes unfinished input, and the ticker advances the interpreter. With a null line there
// is no notifier, and input comes only through Receive.
DisplaySession::DisplaySession(std::unique_ptr<TerminalLine> line, QObject* parent)
    : QObject(parent), line_(std::move(line)) {
  if (line_) {
    // One bounded read per wake-up, so that timers and painting keep their
    // turn during a flood.
    notifier_ = new QSocketNotifier(line_->ReadDescriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &DisplaySession::ReadLine);
    connect(&exclusive_flag_, &QTimer::timeout, this, [this] { line_->DropExclusiveFlag(); });
    exclusive_flag_.start(kExclusiveFlagMs);
  }
  idle_.setSingleShot(true);
  idle_.setInterval(kIdleFlushMs);
  connect(&idle_, &QTimer::timeout, this, [this] {
    Publish(interpreter_.Flush());
    StateChanged();
    FlushLog();
  });
  connect(&ticker_, &QTimer::timeout, this, &DisplaySession::Tick);
  ticker_.start(kTickMs);
  buffer_.reserve(TerminalLine::kMaxReadBytes);
}

DisplaySession::~DisplaySession() = default;

void DisplaySession::SetFaceFile(std::unique_ptr<FaceFile> face) {
  face_ = std::move(face);
  // Hands over the present state at once, without waiting for the next change.
  if (face_) face_->Update(interpreter_.State());
}

void DisplaySession::Receive(std::span<const uint8_t> data) {
  received_ += data.size();
  Publish(interpreter_.Feed(data));
  // Starting a running timer restarts it, so the flush comes 300 ms after the last bytes that left
  // input open.
  if (interpreter_.HasOpenInput()) idle_.start();
  StateChanged();
}

void DisplaySession::Finish() {
  idle_.stop();
  Publish(interpreter_.Flush());
  StateChanged();
  FlushLog();
}

void DisplaySession::FlushLog() {
  if (log_) log_->Flush();
}

void DisplaySession::ReadLine() {
  buffer_.clear();
  bool alive = line_->ReadAvailable(buffer_);
  if (!buffer_.empty()) Receive(buffer_);
  // A read that did not fill the buffer took all there was: the line is
  // quiet for now.
  if (!alive || buffer_.size() < TerminalLine::kMaxReadBytes) FlushLog();
  if (!alive) {
    // A lost line can stay readable, and the notifier would then wake the loop again and again.
    // Bytes from the last read were already handled above.
    notifier_->setEnabled(false);
    line_lost_ = true;
    emit Changed();
  }
}

void DisplaySession::Publish(const std::vector<MonitorEntry>& entries) {
  if (entries.empty()) return;
  if (log_) log_->Write(entries);
  emit EntriesReceived(entries);
}

void DisplaySession::StateChanged() {
  if (face_) face_->Update(interpreter_.State());
  emit Changed();
}

void DisplaySession::Tick() {
  const TextScreen& screen = interpreter_.State().screen;
  // With nothing moving and no clock, no Changed is emitted, which spares listeners needless work.
  if (screen.RunningMessages().empty() && !screen.ClockShown()) return;
  interpreter_.Tick();
  StateChanged();
}

}  // namespace vdisplay
