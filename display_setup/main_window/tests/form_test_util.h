// SPDX-License-Identifier: MIT
// Helpers for driving the window in tests.
#pragma once

#include <QTest>
#include <QWidget>
#include <stdexcept>
#include <string>

#include "main_form.h"

template <typename T = QWidget>
T* ControlOf(const TMainForm& form, const std::string& name) {
  auto* control = dynamic_cast<T*>(form.Control(QString::fromStdString(name)));
  if (!control) throw std::runtime_error("no control " + name + " of the expected kind");
  return control;
}

// A left click in the middle of a control, as the operator makes it.
inline void Click(QWidget* control) {
  QTest::mouseClick(control, Qt::LeftButton);
}
inline void Click(const TMainForm& form, const std::string& name) {
  Click(ControlOf(form, name));
}

// Shows the window and waits until it is on the (offscreen) screen.
inline void ShowForm(TMainForm& form) {
  form.show();
  if (!QTest::qWaitForWindowExposed(&form, 2000)) throw std::runtime_error("window not shown");
}
