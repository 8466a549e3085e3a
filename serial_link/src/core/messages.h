// SPDX-License-Identifier: MIT
// Messages to the operator: title "Error", shown through the host's presenter
// when one is installed, else through the platform's default.
#pragma once

#include <cstdint>
#include <string>

#include "backend.h"
#include "vardlink.h"

namespace vardlink {

// Fixed texts, stored as GB2312 bytes.
namespace gb2312 {
extern const char kPortOccupied[];       // 串口被占用!
extern const char kStopBitError[];       // 停止位错!
extern const char kNotJournalRecord[];   // 不是收款机流水记录
extern const char kRecordTypeError[];    // 流水记录类型码错！
extern const char kRecordLengthError[];  // 流水记录长度格式错！
}  // namespace gb2312

// VardlinkSetMessagePresenter.
void SetHostPresenter(VardlinkPresenter presenter);

// Shows a UTF-8 text; returns when the operator has dismissed it.
void ShowError(const std::string& utf8_text);
// Shows one of the fixed GB2312 texts above.
void ShowFixedError(const char* gb2312_text);
// Shows the failure's own text, else the system's text for its code, and
// under it the failure's advice.
void ShowFailure(const Failure& failure);
// Shows that a write found COM<port_number> gone with `code`: the port, its
// device, the system's text and what to do.
void ShowPortGone(int port_number, const PortDevice& device, uint32_t code);

}  // namespace vardlink
