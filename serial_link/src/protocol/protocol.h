// SPDX-License-Identifier: MIT
// The cash-register protocol's bytes and lengths, shared by the library and
// the virtual cash register.
#pragma once

#include <array>
#include <cstdint>

namespace vardlink::protocol {

// ASCII control bytes of the exchanges.
inline constexpr uint8_t kSoh = 0x01;
inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kEtx = 0x03;
inline constexpr uint8_t kEot = 0x04;
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kDle = 0x10;
inline constexpr uint8_t kNak = 0x15;

// Reads per reply wait, and SOH attempts per SendStream call.
inline constexpr int kReplyReads = 10;
inline constexpr int kAnnounceAttempts = 10;
// Data lengths: SendStream sends 1..252, ReadStream accepts 1..253.
inline constexpr uint8_t kMaxSendLength = 252;
inline constexpr int16_t kMaxReceiveLength = 253;

// A journal block starts with this byte; the record follows.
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

// The station call: STX, these letters, the station's address.
inline constexpr std::array<uint8_t, 7> kCallLetters = {'C', 'a', 'L', 'l', 'E', 'c', 'R'};
inline constexpr int kCallFrameSize = 1 + static_cast<int>(kCallLetters.size()) + 1;

}  // namespace vardlink::protocol
