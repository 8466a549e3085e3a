// SPDX-License-Identifier: MIT
// The keyboard as the operator uses it: Tab walks on out of the memos, Enter
// clicks the focused push button (against a recording stand-in for the
// library).
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "form_test_util.h"
#include "logic_fakes.h"

namespace {

using namespace skarnel::fakes;

// Drives the real form by key presses and checks what follows. The fixture gives each test a fresh
// form on a FakeLink that records the calls made to it, and shows the form first. Press then
// focuses a control by name and sends it one key, after which the tests compare the focus, the
// memo's text, the recorded calls or a group's visibility.
class SkarnelWindowKeyboard : public testing::Test {
 protected:
  void SetUp() override { ShowForm(form); }

  // Gives `name` the focus and presses the key there.
  void Press(const char* name, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* control = ControlOf(form, name);
    control->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(control, key, modifiers);
  }
  std::string Focused() const {
    return form.focusWidget() ? form.focusWidget()->objectName().toStdString() : "";
  }

  // Declared before the form that is constructed with it, and so destroyed after it.
  FakeLink link;
  TMainForm form{link};
};

struct TabCase {
  const char* from;
  Qt::KeyboardModifiers modifiers;
  const char* to;
};

TEST_F(SkarnelWindowKeyboard, TabLeavesTheMemosWithoutTypingATab) {
  const TabCase cases[] = {
      {"UART_baudrate", Qt::NoModifier, "Memo"},
      {"Memo", Qt::NoModifier, "UART_open"},
      {"Memo", Qt::ShiftModifier, "UART_baudrate"},
      {"Memo1", Qt::NoModifier, "Button_mode3"},  // "Digital Pipe" is hidden
  };
  for (const TabCase& each : cases) {
    SCOPED_TRACE(std::string(each.from) + " -> " + each.to);
    const QString memo_text = form.Memo->toPlainText();
    // Qt reports Shift+Tab as Key_Backtab, so the simulated press has to use that key.
    const Qt::Key key = each.modifiers & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab;
    Press(each.from, key, each.modifiers);
    EXPECT_EQ(Focused(), each.to);
    EXPECT_EQ(form.Memo->toPlainText(), memo_text);
  }
}

TEST_F(SkarnelWindowKeyboard, CtrlTabTypesATabInTheMemo) {
  form.Memo->clear();
  Press("Memo", Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(Focused(), "Memo");
  EXPECT_EQ(form.Memo->toPlainText(), "\t");
  // Reads the tab back through the view as well, past the line split and the conversion.
  EXPECT_EQ(form.Line(0), "\t");
}

struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

TEST_F(SkarnelWindowKeyboard, EnterAndSpaceClickTheFocusedButton) {
  const KeyCase keys[] = {
      {"Return", Qt::Key_Return, Qt::NoModifier},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
      {"Space", Qt::Key_Space, Qt::NoModifier},
  };
  for (const KeyCase& each : keys) {
    SCOPED_TRACE(each.name);
    // One form serves all three keys. Each round begins with an empty record and, because the
    // round before closed it, a closed port, so the same open and setup calls are expected again.
    link.calls.clear();
    Press("cSelfTest", each.key, each.modifiers);
    EXPECT_EQ(link.calls,
              (Calls{OpenCall(0), SetupCall(9600), SendByteCall(0x1F), SendByteCall(0x40)}));
    link.calls.clear();
    Press("UART_open", each.key, each.modifiers);  // the port held: "Close COM"
    EXPECT_EQ(link.calls, Calls{kCloseCall});
    EXPECT_EQ(form.UART_open->text(), "Open COM");

    // The group's state flips in each round, so the check compares it with the state before the
    // press.
    const bool shown = ControlOf(form, "GroupBox_fontHigh")->isVisibleTo(&form);
    Press("Button_moreTest", each.key, each.modifiers);
    EXPECT_NE(ControlOf(form, "GroupBox_fontHigh")->isVisibleTo(&form), shown);
  }
}

}  // namespace
