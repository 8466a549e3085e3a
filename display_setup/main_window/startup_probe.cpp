// SPDX-License-Identifier: MIT
#include "startup_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class FirstPaintProbe : public QObject {
 public:
  FirstPaintProbe(QWidget& window, std::chrono::steady_clock::time_point started)
      : QObject(&window), window_(window), started_(started) {}

  // The window itself may get no paint when its controls cover it: any paint
  // in the window counts.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_ && object->isWidgetType() &&
        static_cast<QWidget*>(object)->window() == &window_) {
      seen_ = true;
      // Runs once the paint has been done and handed to the screen.
      QTimer::singleShot(0, &window_, [this] { Report(); });
    }
    return false;
  }

 private:
  void Report() {
    const auto elapsed = std::chrono::steady_clock::now() - started_;
    std::printf("shown %.3f\n", std::chrono::duration<double, std::milli>(elapsed).count());
    std::fflush(stdout);
    window_.close();
  }

  QWidget& window_;
  std::chrono::steady_clock::time_point started_;
  bool seen_ = false;
};

}  // namespace

void QuitWhenFirstShownIfAsked(QWidget& window, std::chrono::steady_clock::time_point started) {
  if (qEnvironmentVariableIsEmpty("SKARNEL_QUIT_WHEN_SHOWN")) return;
  QCoreApplication::instance()->installEventFilter(new FirstPaintProbe(window, started));
}
