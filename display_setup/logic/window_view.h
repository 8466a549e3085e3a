// SPDX-License-Identifier: MIT
// What the program's logic reads from and writes to the main window. The Qt
// window implements these; tests give a fake.
#pragma once

#include <string>

namespace skarnel {

// The controls of the connection: UART_port, UART_baudrate, UART_open and
// status panel 0.
class ConnectionView {
 public:
  virtual ~ConnectionView() = default;
  virtual int PortIndex() const = 0;         // selected index of UART_port
  virtual std::string BaudText() const = 0;  // text of UART_baudrate
  virtual void SetOpenCaption(const std::string& caption) = 0;
  virtual int OpenTag() const = 0;
  virtual void SetOpenTag(int tag) = 0;
  virtual void SetStatusPanel0(const std::string& text) = 0;
};

// The memo's lines, each already converted to Windows-1252 bytes
// (ToWindows1252).
class MemoSource {
 public:
  virtual ~MemoSource() = default;
  virtual int LineCount() const = 0;
  virtual std::string Line(int index) const = 0;
};

// RadioGroup_charType, CheckBox_StopEnter and RadioGroup_chars.
class SendOptionsView {
 public:
  virtual ~SendOptionsView() = default;
  virtual int CharTypeIndex() const = 0;  // 0 Normal, 1 QR Code, 2 Bar Code, 3 Digital Pipe
  virtual bool SkipEnterChecked() const = 0;
  virtual int CharsIndex() const = 0;  // 0 "20 chars", 1 "30 chars", 2 "40 chars", 3 "all"
  virtual void SetCharsEnabled(bool enabled) = 0;
};

class MainWindowView : public ConnectionView, public MemoSource, public SendOptionsView {};

}  // namespace skarnel
