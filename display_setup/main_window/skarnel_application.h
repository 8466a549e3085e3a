// SPDX-License-Identifier: MIT
// The application object. Its controls are drawn in the classic Windows
// style, whose compact metrics suit the window's fixed pixel layout. An
// exception that escapes an event handler is shown in the exception box and
// the event loop goes on.
#pragma once

#include <QApplication>

class SkarnelApplication : public QApplication {
 public:
  SkarnelApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};
