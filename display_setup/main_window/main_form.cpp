// SPDX-License-Identifier: MIT
#include "main_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <stdexcept>
#include <string_view>

#include "form_builder.h"
#include "radio_group.h"
#include "status_panels.h"
#include "windows1252.h"

using skarnel::CommandHandler;
using skarnel::DisplayButton;

TMainForm* MainForm = nullptr;

namespace {

// A fixed dialog-like frame: system menu and minimise button only.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// Control names of the display buttons, in the order of DisplayButton.
constexpr const char* kDisplayButtonNames[] = {
    "cClean1",      "cClean2",    "Button_ASC1",   "Button_ASC2", "Button_mode1", "Button_mode2",
    "Button_mode3", "cursor_1",   "cursor_2",      "cursor_3",    "cursor_4",     "cursor_5",
    "cursor_6",     "cursor_7",   "Cursor_onoff1", "cReset",      "cSelfTest",    "Button_time",
    "cmd1",         "cmd2",       "cmd3",          "cmd4",        "cmd5",         "cmd6",
    "devBaud1",     "devBaud2",   "devBaud3",      "devBaud4",    "devBaud5",     "devBaud6",
    "devBaud7",     "devBaud8",   "devBaud9",      "cd1",         "cd2",          "cd3",
    "cd4",          "cd5",        "cd6",           "cd7",         "cd8",          "cd9",
    "cd10",         "cd11",       "cd12",          "cd13",        "cd14",         "cd15",
    "cd16",         "font_high1", "font_high2",    "font_high3",  "font_high4",   "font_high5",
    "row_1",        "row_2",      "row_3",         "row_4",       "row_5",        "row_6",
    "row_7",        "row_8",      "dig_price",     "dig_total",   "dig_collect",  "dig_change",
    "dig_welcome",  "dig_blank",  "color_1",       "color_2",     "color_3",      "color_4",
    "color_5",      "color_6",    "color_7",       "color_8",     "color_9",      "color_10",
};
static_assert(std::size(kDisplayButtonNames) == kDisplayButtonCount);

// Which handler a click on each button runs (controls separated by blanks).
struct ClickBinding {
  const char* controls;
  void (TMainForm::*handler)(QObject*);
};
const ClickBinding kClickBindings[] = {
    {"UART_open", &TMainForm::UART_openClick},
    {"UART_send", &TMainForm::UART_sendClick},
    {"Button_sendLine1 Button_sendLine2 Button_sendLine3 Button_sendLine4",
     &TMainForm::Button_sendLine1Click},
    {"CheckBox_StopEnter", &TMainForm::CheckBox_StopEnterClick},
    {"cClean1 cClean2", &TMainForm::cClean1Click},
    {"Button_ASC1 Button_ASC2", &TMainForm::Button_ASC1Click},
    {"Button_mode1 Button_mode2 Button_mode3", &TMainForm::Button_mode1Click},
    {"cursor_1 cursor_2 cursor_3 cursor_4 cursor_5 cursor_6 cursor_7", &TMainForm::cursor_1Click},
    {"Cursor_onoff1", &TMainForm::Cursor_onoff1Click},
    {"cReset", &TMainForm::cRestartClick},
    {"cSelfTest", &TMainForm::cSelfTestClick},
    {"Button_time", &TMainForm::Button_timeClick},
    {"Button_moreTest", &TMainForm::Button_moreTestClick},
    {"cmd1 cmd2 cmd3 cmd4 cmd5 cmd6", &TMainForm::commandClick},
    {"devBaud1 devBaud2 devBaud3 devBaud4 devBaud5 devBaud6 devBaud7 devBaud8 devBaud9",
     &TMainForm::devBaudClick},
    {"cd1 cd2 cd3 cd4 cd5 cd6 cd7 cd8 cd9 cd10 cd11 cd12 cd13 cd14 cd15 cd16",
     &TMainForm::CodePageClick},
    {"font_high1 font_high2 font_high3 font_high4 font_high5", &TMainForm::font_high1Click},
    {"row_1 row_2 row_3 row_4 row_5 row_6 row_7 row_8", &TMainForm::row_1Click},
    {"dig_price dig_total dig_collect dig_change dig_welcome dig_blank", &TMainForm::DigitCMDClick},
    {"color_1 color_2 color_3 color_4 color_5 color_6 color_7 color_8 color_9 color_10",
     &TMainForm::color_1Click},
};

std::size_t Index(DisplayButton button) {
  return static_cast<std::size_t>(button);
}

}  // namespace

TMainForm::TMainForm(skarnel::SerialLinkCalls& link)
    : QWidget(nullptr, kWindowFlags), logic_(link, *this) {
  controls_ = skarnel::form::BuildForm(*this, skarnel::form::kMainWindow);
  FindControls();
  BindEvents();
  logic_.Construct();
}

TMainForm::~TMainForm() {
  if (MainForm == this) MainForm = nullptr;
}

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
  for (std::size_t i = 0; i < kDisplayButtonCount; ++i) {
    display_buttons_[i] = Find<QAbstractButton>(kDisplayButtonNames[i]);
  }
}

void TMainForm::BindEvents() {
  for (const ClickBinding& binding : kClickBindings) {
    for (const QString& name : QString::fromUtf8(binding.controls).split(' ')) {
      auto* button = Find<QAbstractButton>(name.toUtf8().constData());
      connect(button, &QAbstractButton::clicked, this,
              [this, button, handler = binding.handler] { (this->*handler)(button); });
    }
  }
  BindPick(UART_port);
  BindPick(UART_baudrate);
}

// A pick-only list reports a pick by the user that changes its selection.
void TMainForm::BindPick(QComboBox* list) {
  connect(list, &QComboBox::activated, this,
          [this, list, previous = list->currentIndex()](int index) mutable {
            if (index == previous) return;
            previous = index;
            UART_portChange(list);
          });
}

void TMainForm::closeEvent(QCloseEvent* event) {
  MainWinClose(this);
  event->accept();
}

// ---- Connection ------------------------------------------------------------

void TMainForm::UART_portChange(QObject*) {
  logic_.UART_portChange();
}
void TMainForm::UART_openClick(QObject*) {
  logic_.UART_openClick();
}
void TMainForm::MainWinClose(QObject*) {
  logic_.MainWinClose();
}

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

// ---- Display commands ------------------------------------------------------

void TMainForm::RunCommand(CommandHandler handler, QObject* Sender) {
  std::optional<DisplayButton> sender;
  for (const DisplayButton button : skarnel::ButtonsOf(handler)) {
    if (display_buttons_[Index(button)] == Sender) {
      sender = button;
      break;
    }
  }
  logic_.RunCommand(handler, sender, RadioButton_ft->isChecked());
}

void TMainForm::cSelfTestClick(QObject* Sender) {
  RunCommand(CommandHandler::cSelfTestClick, Sender);
}
void TMainForm::cClean1Click(QObject* Sender) {
  RunCommand(CommandHandler::cClean1Click, Sender);
}
void TMainForm::cRestartClick(QObject* Sender) {
  RunCommand(CommandHandler::cRestartClick, Sender);
}
void TMainForm::CodePageClick(QObject* Sender) {
  RunCommand(CommandHandler::CodePageClick, Sender);
}
void TMainForm::commandClick(QObject* Sender) {
  RunCommand(CommandHandler::commandClick, Sender);
}
void TMainForm::devBaudClick(QObject* Sender) {
  RunCommand(CommandHandler::devBaudClick, Sender);
}
void TMainForm::DigitCMDClick(QObject* Sender) {
  RunCommand(CommandHandler::DigitCMDClick, Sender);
}
void TMainForm::font_high1Click(QObject* Sender) {
  RunCommand(CommandHandler::font_high1Click, Sender);
}
void TMainForm::cursor_1Click(QObject* Sender) {
  RunCommand(CommandHandler::cursor_1Click, Sender);
}
void TMainForm::row_1Click(QObject* Sender) {
  RunCommand(CommandHandler::row_1Click, Sender);
}
void TMainForm::color_1Click(QObject* Sender) {
  RunCommand(CommandHandler::color_1Click, Sender);
}
void TMainForm::Button_timeClick(QObject* Sender) {
  RunCommand(CommandHandler::Button_timeClick, Sender);
}
void TMainForm::Button_ASC1Click(QObject* Sender) {
  RunCommand(CommandHandler::Button_ASC1Click, Sender);
}
void TMainForm::Cursor_onoff1Click(QObject* Sender) {
  RunCommand(CommandHandler::Cursor_onoff1Click, Sender);
}
void TMainForm::Button_mode1Click(QObject* Sender) {
  RunCommand(CommandHandler::Button_mode1Click, Sender);
}

// ---- "more.." ----------------------------------------------------------------

// Shows the second set of lower groups in front of the first, or hides it.
void TMainForm::Button_moreTestClick(QObject*) {
  const bool show = !GroupBox_fontHigh->isVisibleTo(this);
  for (QGroupBox* group : {GroupBox_fontHigh, GroupBox_row, GroupBox_pipe, GroupBox_color}) {
    group->setVisible(show);
  }
}

// ---- Text sending ------------------------------------------------------------

void TMainForm::UART_sendClick(QObject*) {
  logic_.UART_sendClick();
}

void TMainForm::Button_sendLine1Click(QObject* Sender) {
  std::optional<int> line;
  for (int i = 0; i < static_cast<int>(Button_sendLine.size()); ++i) {
    if (Button_sendLine[i] == Sender) {
      line = i;
      break;
    }
  }
  logic_.Button_sendLine1Click(line);
}

void TMainForm::CheckBox_StopEnterClick(QObject*) {
  logic_.CheckBox_StopEnterClick();
}

// The memo's lines as typed: a paragraph or a line separator ends a line.
QStringList TMainForm::MemoLines() const {
  QString text = Memo->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, '\n').replace(QChar::LineSeparator, '\n');
  return text.split('\n');
}

// A last line that is empty does not count, so an empty memo has none.
int TMainForm::LineCount() const {
  const QStringList lines = MemoLines();
  const auto count = static_cast<int>(lines.size());
  return lines.last().isEmpty() ? count - 1 : count;
}

std::string TMainForm::Line(int index) const {
  const QStringList lines = MemoLines();
  if (index < 0 || index >= lines.size()) return {};
  const QString& line = lines[index];
  return skarnel::ToWindows1252(
      std::u16string_view(reinterpret_cast<const char16_t*>(line.utf16()), line.size()));
}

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
