// SPDX-License-Identifier: MIT
#include "messages.h"

#include "system.h"
#include "trace.h"

namespace vardlink {

namespace gb2312 {
// GB2312 bytes, not UTF-8: they go through ShowFixedError, which converts them for ShowError.
extern const char kPortOccupied[] = "\xb4\xae\xbf\xda\xb1\xbb\xd5\xbc\xd3\xc3!";
extern const char kStopBitError[] = "\xcd\xa3\xd6\xb9\xce\xbb\xb4\xed!";
extern const char kNotJournalRecord[] =
    "\xb2\xbb\xca\xc7\xca\xd5\xbf\xee\xbb\xfa\xc1\xf7\xcb\xae\xbc\xc7\xc2\xbc";
extern const char kRecordTypeError[] =
    "\xc1\xf7\xcb\xae\xbc\xc7\xc2\xbc\xc0\xe0\xd0\xcd\xc2\xeb\xb4\xed\xa3\xa1";
extern const char kRecordLengthError[] =
    "\xc1\xf7\xcb\xae\xbc\xc7\xc2\xbc\xb3\xa4\xb6\xc8\xb8\xf1\xca\xbd\xb4\xed\xa3\xa1";
}  // namespace gb2312

namespace {

constexpr char kTitle[] = "Error";
VardlinkPresenter host_presenter = nullptr;

// Falls back to the number when the system has no text: code 5 then reads "Error 5".
std::string SystemText(uint32_t code) {
  std::string text = ActiveSystem().ErrorText(code);
  if (text.empty()) text = "Error " + std::to_string(code);
  return text;
}

}  // namespace

// The other Show functions all end here. The trace line comes first, so the message is on record
// before the presenter holds up the call.
void ShowError(const std::string& utf8_text) {
  if (trace::On()) trace::Line("message", utf8_text);
  if (host_presenter) {
    host_presenter(kTitle, utf8_text.c_str());
  } else {
    ActiveSystem().ShowMessage(kTitle, utf8_text);
  }
}

void ShowFixedError(const char* gb2312_text) {
  ShowError(ActiveSystem().FromGb2312(gb2312_text));
}

// The code is looked up only when the failure brings no text of its own; advice goes on a new line
// either way.
void ShowFailure(const Failure& failure) {
  std::string text = failure.text.empty() ? SystemText(failure.code) : failure.text;
  if (!failure.advice.empty()) text += "\n" + failure.advice;
  ShowError(text);
}

// With port 3 on /dev/ttyUSB0 the text starts "COM3 (/dev/ttyUSB0): "; an empty device name drops
// the parentheses.
void ShowPortGone(int port_number, const PortDevice& device, uint32_t code) {
  std::string text = "COM" + std::to_string(port_number);
  if (!device.name.empty()) text += " (" + device.name + ")";
  text += ": " + SystemText(code) + "\n";
  text += device.network ? "The server closed the connection or stopped answering"
                         : "The device was removed or stopped answering";
  text += ": close the port and open it again.";
  ShowError(text);
}

// Null sends later messages to the system's ShowMessage again.
void SetHostPresenter(VardlinkPresenter presenter) {
  host_presenter = presenter;
}

}  // namespace vardlink
