// SPDX-License-Identifier: MIT
// The push button and the memo with the keys of the platform the window was
// designed for.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>

// Enter and keypad Enter click the focused button, as Space does.
class PushButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// Tab and Shift+Tab move the focus on; Ctrl+Tab types a tab into an editable
// memo.
class MemoEdit : public QPlainTextEdit {
 public:
  explicit MemoEdit(QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
