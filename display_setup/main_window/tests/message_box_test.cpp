// SPDX-License-Identifier: MIT
// The library's message box and the exception box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "message_presenter.h"

namespace {

// The defaults are the opposite of what the tests expect: no icon, a parent, not modal. A box that
// never opened therefore can't pass for a correct one.
struct SeenBox {
  bool seen = false;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  bool has_parent = true;
  bool modal = false;
};

// Looks at the first message box that opens, then closes it with OK; any box
// still open after two seconds is closed anyway.
SeenBox InspectNextBox(const std::function<void()>& open_box) {
  SeenBox seen;
  auto inspect = [&seen] {
    // Null until the box has entered its modal loop; false then tells the poll to try again at the
    // next tick.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return false;
    seen = {true,          box->windowTitle(),     box->text(),
            box->icon(),   box->standardButtons(), box->parentWidget() != nullptr,
            box->isModal()};
    // Ends the box's blocking loop. Everything has to be copied by now, because the box may be
    // destroyed once it is dismissed.
    box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    return true;
  };
  // Has to run before open_box(), which blocks until the box closes; the ticks are delivered by
  // the box's own event loop.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (inspect()) poll.stop();
  });
  poll.start(10);
  // Captures nothing, since it can fire after this function has returned.
  QTimer::singleShot(2000, [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(widget)) box->reject();
    }
  });
  open_box();
  return seen;
}

TEST(SkarnelMessageBox, LibraryMessageIsAModalCriticalBoxWithOkOnly) {
  const SeenBox box =
      InspectNextBox([] { skarnel::PresentLibraryMessage("Error", "串口被占用!"); });
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(box.title, "Error");
  EXPECT_EQ(box.text, QString::fromUtf8("串口被占用!"));
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.buttons, QMessageBox::Ok);
  EXPECT_FALSE(box.has_parent);
  EXPECT_TRUE(box.modal);
}

class Thrower : public QObject {
 public:
  explicit Thrower(bool exception) : exception_(exception) {}
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    if (exception_) throw std::runtime_error("handler failed");
    // Not derived from std::exception, so there is no what() to show and the test expects an empty
    // text.
    throw 42;
  }

 private:
  bool exception_;
};

// An exception out of an event handler is shown and the loop goes on.
TEST(SkarnelMessageBox, EscapedExceptionIsShownAndTheLoopGoesOn) {
  for (const bool exception : {true, false}) {
    Thrower thrower(exception);
    const SeenBox box = InspectNextBox([&] {
      // The queue takes ownership of the event. processEvents() delivers it, and the box opens
      // inside that call.
      QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
      QCoreApplication::processEvents();
    });
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, exception ? "handler failed" : "");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.title, QCoreApplication::applicationName());
  }
}

}  // namespace
