// SPDX-License-Identifier: MIT
// The program's one window, on the Win32 API.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "display_buttons.h"
#include "serial_link_calls.h"
#include "skarnel_logic.h"
#include "win32_form.h"
#include "window_view.h"

class TMainForm : public skarnel::MainWindowView {
 public:
  explicit TMainForm(skarnel::SerialLinkCalls& link);
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;
  ~TMainForm() override;

  HWND Handle() const { return window_; }
  // Tab, Shift+Tab and Enter on a push button, before the message is
  // dispatched; true when the key was used.
  bool PreTranslate(const MSG& message);

  // The controls the handlers reach.
  HWND StatusBar = nullptr;
  HWND UART_port = nullptr;
  HWND UART_open = nullptr;
  HWND UART_baudrate = nullptr;
  HWND Memo = nullptr;
  std::array<HWND, 4> Button_sendLine{};  // "1" to "4"
  HWND CheckBox_StopEnter = nullptr;
  HWND RadioGroup_chars = nullptr;
  HWND RadioGroup_charType = nullptr;
  HWND GroupBox_fontHigh = nullptr;
  HWND GroupBox_color = nullptr;
  HWND RadioButton_ft = nullptr;
  HWND GroupBox_row = nullptr;
  HWND GroupBox_pipe = nullptr;

  // Event handlers; Sender is the control that raised the event.
  void UART_portChange(HWND Sender);
  void UART_openClick(HWND Sender);
  void MainWinClose(HWND Sender);
  void UART_sendClick(HWND Sender);
  void CheckBox_StopEnterClick(HWND Sender);
  void Button_moreTestClick(HWND Sender);
  void Button_sendLine1Click(HWND Sender);

  // skarnel::ConnectionView
  int PortIndex() const override;
  std::string BaudText() const override;
  void SetOpenCaption(const std::string& caption) override;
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

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void Command(HWND control, int code);
  void Picked(HWND list);
  HWND FindControl(const char* name) const;
  void FindControls();
  void MoveFocus(bool backwards);
  int ChoiceIndex(HWND group) const;
  std::u16string MemoText() const;

  HWND window_ = nullptr;
  skarnel::win32::Win32Form form_;
  std::array<HWND, skarnel::kDisplayButtonCount> display_buttons_{};  // by row
  int open_tag_ = 0;
  int port_index_ = 0;  // the pick each list reported last
  int baud_index_ = 0;
  skarnel::SkarnelLogic logic_;
};

// The application's main window, while it exists.
extern TMainForm* MainForm;
