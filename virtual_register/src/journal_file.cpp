// SPDX-License-Identifier: MIT
#include "journal_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "protocol.h"

namespace vregister {
namespace {

// Turns the journal text file into checked binary records. ReadJournal strips comments, splits
// each line at whitespace, builds a record from the hex bytes and has RecordFault judge it by type
// and length. The first bad line ends the reading with its number in the error, so the caller gets
// either the whole journal or nothing.
constexpr uint8_t kTypeMask = 0x1F;
// Type 7 carries a count in the low four bits of its second byte and six
// bytes per entry.
constexpr int kVariableType = 7;
constexpr uint8_t kEntryCountMask = 0x0F;
constexpr int kEntrySize = 6;
// A block carries 'F' and the record, and the host takes at most 253 bytes.
constexpr size_t kMaxRecord = 252;

// Takes exactly two digits of either case: "1f" becomes 1, is shifted to 16 and gains 15, giving
// 31. On failure `value` is left as it was.
bool ParseHexByte(const std::string& token, uint8_t& value) {
  if (token.size() != 2) return false;
  unsigned v = 0;
  for (char c : token) {
    v <<= 4;
    if (c >= '0' && c <= '9')
      v |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      v |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      v |= static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
  }
  value = static_cast<uint8_t>(v);
  return true;
}

}  // namespace

// Bits above the mask do not count: 0x27 AND 0x1F is type 7. An empty record gives 0, which
// RecordFault refuses.
int RecordType(const Bytes& record) {
  return record.empty() ? 0 : record[0] & kTypeMask;
}

std::string RecordFault(const Bytes& record) {
  const int type = RecordType(record);
  if (type == 0 || type > vardlink::protocol::kJournalTypeCount)
    return "record type " + std::to_string(type) + " is not 1 to " +
           std::to_string(vardlink::protocol::kJournalTypeCount);
  // The range check above must come first, since the type is the index here, less one because
  // types begin at 1.
  const size_t length = vardlink::protocol::JournalRecordLength[type - 1];
  // A second byte of 0x23 counts 3 entries, so the record needs 3 x 6 + 2 = 20 bytes. When this
  // does not match, the table's length may still accept the record.
  if (type == kVariableType && record.size() >= 2 &&
      record.size() == static_cast<size_t>((record[1] & kEntryCountMask) * kEntrySize + 2))
    return "";
  if (record.size() == length && length > 0) return "";
  if (length == 0) return "records of type 1 are never accepted";
  std::string want = std::to_string(length) + " bytes";
  if (type == kVariableType) want = "2 + 6 x (second byte AND 0F) bytes, or " + want;
  return "a type-" + std::to_string(type) + " record has " + want + ", this one has " +
         std::to_string(record.size());
}

std::optional<std::vector<Bytes>> ReadJournal(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<Bytes> records;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream tokens(line);
    Bytes record;
    for (std::string token; tokens >> token;) {
      uint8_t value = 0;
      if (!ParseHexByte(token, value)) {
        error = where + "'" + token + "' is not a byte in two hex digits";
        return std::nullopt;
      }
      record.push_back(value);
    }
    // Blank and comment-only lines make no record, but they still count in the line number.
    if (record.empty()) continue;
    if (record.size() > kMaxRecord) {
      error = where + "a record has at most " + std::to_string(kMaxRecord) + " bytes";
      return std::nullopt;
    }
    if (std::string fault = RecordFault(record); !fault.empty()) {
      error = where + fault;
      return std::nullopt;
    }
    records.push_back(std::move(record));
  }
  // getline ends the loop on a read error as well as at the end of the file; only this check keeps
  // a cut-off journal from passing as complete.
  if (in.bad()) {
    error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return records;
}

}  // namespace vregister
