// SPDX-License-Identifier: MIT
// The journal the register offers: a text file, one record a line as hex
// bytes beginning with the type byte; '#' starts a comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vregister {

using Bytes = std::vector<uint8_t>;

// The record's type (type byte AND 0x1F), 0 when it has none.
int RecordType(const Bytes& record);
// Why the host would refuse this record, or "" when it takes it.
std::string RecordFault(const Bytes& record);

// The records of `path`, or nothing with "PATH:LINE: reason" in `error`.
std::optional<std::vector<Bytes>> ReadJournal(const std::string& path, std::string& error);

}  // namespace vregister
