// SPDX-License-Identifier: MIT
#include "main_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTextDocument>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "form_builder.h"
#include "port_tooltips.h"
#include "radio_group.h"
#include "status_panels.h"
#include "windows1252.h"

using skarnel::DisplayButton;

// Ties the window's widgets to the logic object. The constructor builds the controls, finds them
// by name and binds their signals; after that, clicks and picks run handlers that pass the action
// to a part of logic_. The logic works back through the view methods, which read the port, baud
// rate, memo and options and set captions and status text. The memo's lines are cached until its
// text changes. MainForm is set by the code that creates the form and cleared by the destructor.
TMainForm* MainForm = nullptr;

namespace {

// A fixed dialog-like frame: system menu and minimise button only.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// The window's handler of each ClickHandler.
constexpr void (TMainForm::*ClickMethod(skarnel::form::ClickHandler handler))(QObject*) {
  using skarnel::form::ClickHandler;
  // Each value used in a click binding needs a case here, because the returned pointer is called
  // as it stands on a click.
  switch (handler) {
    case ClickHandler::kUartOpenClick:
      return &TMainForm::UART_openClick;
    case ClickHandler::kUartSendClick:
      return &TMainForm::UART_sendClick;
    case ClickHandler::kButtonSendLine1Click:
      return &TMainForm::Button_sendLine1Click;
    case ClickHandler::kCheckBoxStopEnterClick:
      return &TMainForm::CheckBox_StopEnterClick;
    case ClickHandler::kButtonMoreTestClick:
      return &TMainForm::Button_moreTestClick;
  }
  return nullptr;
}

}  // namespace

// The order matters: the view methods dereference control pointers that are null until
// FindControls has run, so the logic's Construct comes after it. BuildForm comes first because the
// lookups read controls_.
TMainForm::TMainForm(skarnel::SerialLinkCalls& link)
    : QWidget(nullptr, kWindowFlags), logic_(link, *this) {
  controls_ = skarnel::form::BuildForm(*this, skarnel::form::kMainWindow);
  FindControls();
  BindEvents();
  logic_.connection.Construct();
  ShowPortTargets();
}

// Clears the global only if it names this form, so destroying a form that was never made the main
// one leaves it alone.
TMainForm::~TMainForm() {
  if (MainForm == this) MainForm = nullptr;
}

// Control gives nullptr for an unknown name and dynamic_cast gives it for a control of another
// type, so both mistakes throw during construction and no handler meets a null pointer.
template <typename T>
T* TMainForm::Find(const char* name) const {
  auto* control = dynamic_cast<T*>(Control(QString::fromUtf8(name)));
  if (!control) throw std::logic_error(std::string("form has no control ") + name);
  return control;
}

void TMainForm::FindControls() {
  StatusBar = Find<StatusPanels>("StatusBar");
  UART_port = Find<QComboBox>("UART_port");
  UART_open = Find<QPushButton>("UART_open");
  UART_baudrate = Find<QComboBox>("UART_baudrate");
  Memo = Find<QPlainTextEdit>("Memo");
  // The names count from 1: index 0 finds "Button_sendLine1" and index 3 finds "Button_sendLine4".
  for (std::size_t i = 0; i < Button_sendLine.size(); ++i) {
    Button_sendLine[i] = Find<QPushButton>(("Button_sendLine" + std::to_string(i + 1)).c_str());
  }
  CheckBox_StopEnter = Find<QCheckBox>("CheckBox_StopEnter");
  RadioGroup_chars = Find<RadioGroup>("RadioGroup_chars");
  RadioGroup_charType = Find<RadioGroup>("RadioGroup_charType");
  GroupBox_fontHigh = Find<QGroupBox>("GroupBox_fontHigh");
  GroupBox_color = Find<QGroupBox>("GroupBox_color");
  RadioButton_ft = Find<QRadioButton>("RadioButton_ft");
  GroupBox_row = Find<QGroupBox>("GroupBox_row");
  GroupBox_pipe = Find<QGroupBox>("GroupBox_pipe");
  // Keeps the order of kDisplayButtons, because BindEvents casts the position in this array to the
  // DisplayButton it runs.
  for (std::size_t i = 0; i < skarnel::kDisplayButtonCount; ++i) {
    display_buttons_[i] =
        Find<QAbstractButton>(std::string(skarnel::kDisplayButtons[i].name).c_str());
  }
}

// Every push button runs a handler; one without is a fault of the tables,
// reported at start-up.
void TMainForm::BindEvents() {
  QSet<QAbstractButton*> bound;
  auto bind = [this, &bound](QAbstractButton* button, void (TMainForm::*handler)(QObject*)) {
    // The button is passed on as Sender, which Button_sendLine1Click needs to tell its buttons
    // apart.
    connect(button, &QAbstractButton::clicked, this,
            [this, button, handler] { (this->*handler)(button); });
    bound.insert(button);
  };
  for (std::size_t i = 0; i < skarnel::kDisplayButtonCount; ++i) {
    const auto button = static_cast<DisplayButton>(i);
    // The radio button is read at the click, so each command gets the choice made by then.
    connect(display_buttons_[i], &QAbstractButton::clicked, this,
            [this, button] { logic_.commands.RunCommand(button, RadioButton_ft->isChecked()); });
    bound.insert(display_buttons_[i]);
  }
  for (const skarnel::form::ClickBinding& binding : skarnel::form::kClickBindings) {
    bind(Find<QAbstractButton>(binding.control), ClickMethod(binding.handler));
  }
  // The search goes down into nested containers. Check boxes and radio buttons are not
  // QPushButtons, so they are not covered, nor is a push button without an object name.
  for (QPushButton* button : findChildren<QPushButton*>()) {
    if (!button->objectName().isEmpty() && !bound.contains(button)) {
      throw std::logic_error("button " + button->objectName().toStdString() + " has no handler");
    }
  }
  // BindPick remembers the current entry, so it has to run after BuildForm has set the start
  // entries.
  BindPick(UART_port);
  BindPick(UART_baudrate);
  connect(Memo->document(), &QTextDocument::contentsChanged, this,
          [this] { memo_lines_valid_ = false; });
}

// A pick-only list reports a pick by the user that changes its selection.
void TMainForm::BindPick(QComboBox* list) {
  // activated also fires when the user picks the entry already shown, and does not fire when code
  // changes the index. With entry 2 current, picking 2 is dropped, while picking 3 is reported and
  // becomes the new previous. Each list has its own previous inside its lambda.
  connect(list, &QComboBox::activated, this,
          [this, list, previous = list->currentIndex()](int index) mutable {
            if (index == previous) return;
            previous = index;
            // Both lists end here, so a new baud rate is handled as a port change too.
            UART_portChange(list);
          });
}

// The logic's closing step runs before the event is accepted and the window goes away.
void TMainForm::closeEvent(QCloseEvent* event) {
  MainWinClose(this);
  event->accept();
}

// ---- Connection ------------------------------------------------------------

void TMainForm::UART_portChange(QObject*) {
  logic_.connection.UART_portChange();
}
void TMainForm::UART_openClick(QObject*) {
  logic_.connection.UART_openClick();
  ShowPortTargets();  // the maps may have changed since
}

// Each port box item's tooltip names the device its COMn stands for.
void TMainForm::ShowPortTargets() {
  const std::vector<std::string> tips = skarnel::PortToolTips(UART_port->count());
  for (int i = 0; i < static_cast<int>(tips.size()); ++i) {
    UART_port->setItemData(i, QString::fromStdString(tips[i]), Qt::ToolTipRole);
  }
}

void TMainForm::MainWinClose(QObject*) {
  logic_.connection.MainWinClose();
}

// Gives -1 when the list has no current entry.
int TMainForm::PortIndex() const {
  return UART_port->currentIndex();
}
std::string TMainForm::BaudText() const {
  return UART_baudrate->currentText().toStdString();
}

void TMainForm::SetOpenCaption(const std::string& caption) {
  UART_open->setText(QString::fromStdString(caption));
}

void TMainForm::SetStatusPanel0(const std::string& text) {
  StatusBar->SetPanelText(0, QString::fromStdString(text));
}

// ---- "more.." ----------------------------------------------------------------

// Shows the second set of lower groups in front of the first, or hides it.
void TMainForm::Button_moreTestClick(QObject*) {
  // isVisibleTo tells whether the group would show along with the window, so the toggle works
  // before the window is on screen too. One group's state stands for all four, as they are
  // switched together.
  const bool show = !GroupBox_fontHigh->isVisibleTo(this);
  for (QGroupBox* group : {GroupBox_fontHigh, GroupBox_row, GroupBox_pipe, GroupBox_color}) {
    group->setVisible(show);
  }
}

// ---- Text sending ------------------------------------------------------------

void TMainForm::UART_sendClick(QObject*) {
  logic_.text.UART_sendClick();
}

void TMainForm::Button_sendLine1Click(QObject* Sender) {
  // Stays empty when Sender is none of these buttons; otherwise it is the position counted from 0,
  // so "Button_sendLine3" gives 2.
  std::optional<int> line;
  for (int i = 0; i < static_cast<int>(Button_sendLine.size()); ++i) {
    if (Button_sendLine[i] == Sender) {
      line = i;
      break;
    }
  }
  logic_.text.Button_sendLine1Click(line);
}

void TMainForm::CheckBox_StopEnterClick(QObject*) {
  logic_.text.CheckBox_StopEnterClick();
}

// The memo's lines as typed, split once after each change of its text (a
// send reads the count before every line): a paragraph or a line separator
// ends a line.
const QStringList& TMainForm::MemoLines() const {
  if (!memo_lines_valid_) {
    // toRawText keeps characters such as no-break spaces, which toPlainText would change to
    // ordinary spaces, but it marks line ends with Unicode separators that have to be replaced
    // before the split.
    QString text = Memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, '\n').replace(QChar::LineSeparator, '\n');
    // split keeps empty parts, so even an empty text gives one empty line and the list always has
    // a last element for LineCount.
    memo_lines_ = text.split('\n');
    memo_lines_valid_ = true;
  }
  return memo_lines_;
}

// A last line that is empty does not count, so an empty memo has none.
int TMainForm::LineCount() const {
  const QStringList& lines = MemoLines();
  const auto count = static_cast<int>(lines.size());
  // An empty memo is one empty line and counts 0; "a" followed by a line end is two entries and
  // counts 1; with a second line end it counts 2, as only the last empty line is dropped.
  return lines.last().isEmpty() ? count - 1 : count;
}

std::string TMainForm::Line(int index) const {
  const QStringList& lines = MemoLines();
  // An index outside the list gives an empty string, the same as a blank line does.
  if (index < 0 || index >= lines.size()) return {};
  const QString& line = lines[index];
  // The view points into the cached line, which stays unchanged during the conversion.
  return skarnel::ToWindows1252(
      std::u16string_view(reinterpret_cast<const char16_t*>(line.utf16()), line.size()));
}

// Gives -1 when no choice is selected, as CharsIndex does.
int TMainForm::CharTypeIndex() const {
  return RadioGroup_charType->ItemIndex();
}
bool TMainForm::SkipEnterChecked() const {
  return CheckBox_StopEnter->isChecked();
}
int TMainForm::CharsIndex() const {
  return RadioGroup_chars->ItemIndex();
}
void TMainForm::SetCharsEnabled(bool enabled) {
  RadioGroup_chars->setEnabled(enabled);
}
