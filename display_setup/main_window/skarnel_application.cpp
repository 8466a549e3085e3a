// SPDX-License-Identifier: MIT
#include "skarnel_application.h"

#include "message_presenter.h"

// Sets the style and guards each event delivery, so that an exception does not unwind through Qt's
// event loop.
SkarnelApplication::SkarnelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setStyle(QStringLiteral("Windows"));
}

bool SkarnelApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    skarnel::ShowCurrentException();
  }
  // After an exception the event counts as not handled.
  return false;
}
