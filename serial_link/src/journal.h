// Journal records of a cash register, fetched one per GetFlowBill call.
#pragma once

#include <array>
#include <cstdint>

namespace vardlink {

// GetFlowBill; `record` is never null.
int32_t NextJournalRecord(uint8_t* record);

inline constexpr uint8_t kJournalMarker = 'F';
inline constexpr int kJournalTypeCount = 25;

// Record length per record type 1..25 (index type - 1), the type byte
// included. A block carries one byte more: the leading 'F'. Type 7 also
// accepts 2 + 6 * count bytes.
// clang-format off
inline constexpr std::array<uint8_t, kJournalTypeCount> JournalRecordLength = {
//  type 1   2   3   4   5   6   7   8   9  10  11  12  13
         0, 12, 21, 15,  6,  2, 50,  2, 15,  8, 13,  6, 14,
//      14  15  16  17  18  19  20  21  22  23  24  25
        14, 10, 17, 32, 43,  2,  2, 11, 13,  8, 15,  8};
// clang-format on

}  // namespace vardlink
