// SPDX-License-Identifier: MIT
#include "quit_on_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

namespace vdisplay {

// Turns a stop signal into a readable descriptor event that quits the loop from ordinary code;
// without a descriptor nothing is watched.
QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent) {
  if (signals_.Fd() < 0) return;
  auto* notifier = new QSocketNotifier(signals_.Fd(), QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [] { QCoreApplication::quit(); });
}

QuitOnSignal::~QuitOnSignal() = default;

}  // namespace vdisplay
