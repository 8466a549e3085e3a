// SPDX-License-Identifier: MIT
#include "display_session.h"

#include <QSocketNotifier>

namespace vdisplay {

DisplaySession::DisplaySession(std::unique_ptr<TerminalLine> line, QObject* parent)
    : QObject(parent), line_(std::move(line)) {
  if (line_) {
    // One bounded read per wake-up, so that timers and painting keep their
    // turn during a flood.
    notifier_ = new QSocketNotifier(line_->readDescriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &DisplaySession::readLine);
    connect(&exclusiveFlag_, &QTimer::timeout, this, [this] { line_->dropExclusiveFlag(); });
    exclusiveFlag_.start(kExclusiveFlagMs);
  }
  idle_.setSingleShot(true);
  idle_.setInterval(kIdleFlushMs);
  connect(&idle_, &QTimer::timeout, this, [this] {
    publish(interpreter_.Flush());
    stateChanged();
  });
  connect(&ticker_, &QTimer::timeout, this, &DisplaySession::tick);
  ticker_.start(kTickMs);
  buffer_.reserve(TerminalLine::kMaxReadBytes);
}

DisplaySession::~DisplaySession() = default;

void DisplaySession::setFaceFile(std::unique_ptr<FaceFile> face) {
  face_ = std::move(face);
  if (face_) face_->update(interpreter_.State());
}

void DisplaySession::receive(std::span<const uint8_t> data) {
  received_ += data.size();
  publish(interpreter_.Feed(data));
  if (interpreter_.HasOpenInput()) idle_.start();
  stateChanged();
}

void DisplaySession::finish() {
  idle_.stop();
  publish(interpreter_.Flush());
  stateChanged();
}

void DisplaySession::readLine() {
  buffer_.clear();
  bool alive = line_->readAvailable(buffer_);
  if (!buffer_.empty()) receive(buffer_);
  if (!alive) {
    notifier_->setEnabled(false);
    lineLost_ = true;
    emit changed();
  }
}

void DisplaySession::publish(const std::vector<MonitorEntry>& entries) {
  if (entries.empty()) return;
  if (log_) log_->write(entries);
  emit entriesReceived(entries);
}

void DisplaySession::stateChanged() {
  if (face_) face_->update(interpreter_.State());
  emit changed();
}

void DisplaySession::tick() {
  const TextScreen& screen = interpreter_.State().screen;
  if (screen.RunningMessages().empty() && !screen.ClockShown()) return;
  interpreter_.Tick();
  stateChanged();
}

}  // namespace vdisplay
