// SPDX-License-Identifier: MIT
#include "keyboard_controls.h"

#include <QKeyEvent>

// Turns plain Enter on a button into a click and lets Ctrl+Tab type a tab into a memo whose Tab
// key moves the focus; other keys go to Qt's own handling.
void PushButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Keypad Enter arrives with KeypadModifier set, which must not count as a modifier here.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (!enter || modifiers != Qt::NoModifier) {
    QPushButton::keyPressEvent(event);
    return;
  }
  // One click per press: a held key does not repeat the command.
  if (!event->isAutoRepeat()) click();
  event->accept();
}

MemoEdit::MemoEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);
}

void MemoEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier && !isReadOnly()) {
    insertPlainText(QStringLiteral("\t"));
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}
