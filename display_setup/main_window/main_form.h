// SPDX-License-Identifier: MIT
// The program's one window.
#pragma once

#include <QHash>
#include <QStringList>
#include <QWidget>
#include <array>
#include <optional>

#include "display_buttons.h"
#include "serial_link_calls.h"
#include "skarnel_logic.h"
#include "vardlink_calls.h"
#include "window_view.h"

// Declares the main window, which is both the Qt widget and the view its logic works on.
// Construction fills typed pointers to the controls; the event handlers then pass the user's
// actions to logic_, and the view overrides let the logic read inputs and set outputs through
// plain C++ types.
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class RadioGroup;
class StatusPanels;

class TMainForm : public QWidget, public skarnel::MainWindowView {
  Q_OBJECT

 public:
  // Hands the link to logic_. Throws std::logic_error when an expected control is missing or of
  // another type, or when a named push button has no handler.
  explicit TMainForm(skarnel::SerialLinkCalls& link = skarnel::VardlinkCalls());
  ~TMainForm() override;

  // A control by its name; nullptr for an unknown name.
  QWidget* Control(const QString& name) const { return controls_.value(name); }
  const skarnel::SkarnelLogic& Logic() const { return logic_; }

  // The controls the handlers reach.
  StatusPanels* StatusBar = nullptr;
  // This and the other control pointers are set by FindControls and are not null once the
  // constructor has finished.
  QComboBox* UART_port = nullptr;
  QPushButton* UART_open = nullptr;
  QComboBox* UART_baudrate = nullptr;
  QPlainTextEdit* Memo = nullptr;
  std::array<QPushButton*, 4> Button_sendLine{};  // "1" to "4"
  QCheckBox* CheckBox_StopEnter = nullptr;
  RadioGroup* RadioGroup_chars = nullptr;
  RadioGroup* RadioGroup_charType = nullptr;
  QGroupBox* GroupBox_fontHigh = nullptr;
  QGroupBox* GroupBox_color = nullptr;
  QRadioButton* RadioButton_ft = nullptr;
  QGroupBox* GroupBox_row = nullptr;
  QGroupBox* GroupBox_pipe = nullptr;

  // Event handlers; Sender is the control that raised the event.
  void UART_portChange(QObject* Sender);
  void UART_openClick(QObject* Sender);
  void MainWinClose(QObject* Sender);
  void UART_sendClick(QObject* Sender);
  void CheckBox_StopEnterClick(QObject* Sender);
  void Button_moreTestClick(QObject* Sender);
  void Button_sendLine1Click(QObject* Sender);

  // skarnel::ConnectionView
  int PortIndex() const override;
  std::string BaudText() const override;
  void SetOpenCaption(const std::string& caption) override;
  // The form only stores the tag for the logic and does not act on its value.
  int OpenTag() const override { return open_tag_; }
  void SetOpenTag(int tag) override { open_tag_ = tag; }
  void SetStatusPanel0(const std::string& text) override;

  // skarnel::MemoSource
  int LineCount() const override;
  std::string Line(int index) const override;

  // skarnel::SendOptionsView
  int CharTypeIndex() const override;
  bool SkipEnterChecked() const override;
  int CharsIndex() const override;
  void SetCharsEnabled(bool enabled) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  template <typename T>
  T* Find(const char* name) const;
  void FindControls();
  void BindEvents();
  void BindPick(QComboBox* list);
  void ShowPortTargets();
  const QStringList& MemoLines() const;

  QHash<QString, QWidget*> controls_;
  std::array<QAbstractButton*, skarnel::kDisplayButtonCount> display_buttons_{};  // by row
  int open_tag_ = 0;
  // Mutable because the const readers LineCount and Line fill the cache when it is stale.
  mutable QStringList memo_lines_;
  mutable bool memo_lines_valid_ = false;
  // Declared last, so the members above exist before it is constructed with this form and outlast
  // it on destruction.
  skarnel::SkarnelLogic logic_;
};

// The application's main window, while it exists.
extern TMainForm* MainForm;
