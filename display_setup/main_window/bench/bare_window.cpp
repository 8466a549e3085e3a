// SPDX-License-Identifier: MIT
// The yardstick for Skarnel's start-up: an empty Qt window of the same size
// and frame. With BARE_WINDOW_CAPTION set, the window shows that one line of
// text, so that the font system's start is paid as well.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <chrono>

#include "startup_probe.h"

int main(int argc, char* argv[]) {
  const auto started = std::chrono::steady_clock::now();
  QApplication application(argc, argv);
  QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint);
  window.setWindowTitle("bare window");
  window.move(271, 171);
  window.setFixedSize(608, 463);
  if (!qEnvironmentVariableIsEmpty("BARE_WINDOW_CAPTION")) {
    (new QLabel(qEnvironmentVariable("BARE_WINDOW_CAPTION"), &window))->move(10, 10);
  }
  window.show();
  QuitWhenFirstShownIfAsked(window, started);
  return application.exec();
}
