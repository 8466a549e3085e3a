// SPDX-License-Identifier: MIT
// Runs the event loop until a condition holds, for at most a few seconds.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace vdisplay::test {

template <typename Condition>
bool WaitUntil(Condition condition, int timeout_ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

}  // namespace vdisplay::test
