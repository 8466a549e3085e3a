// SPDX-License-Identifier: MIT
// Telnet with the COM Port Control option (RFC 854, 856, 2217), client side,
// as pure byte transformations: data bytes out with 0xFF doubled, requests as
// sub-negotiations, and a decoder that splits what the server sends into data
// bytes, answers to its option negotiation, and its COM-PORT answers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vardlink::net::rfc2217 {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kIac = 255;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kSe = 240;

inline constexpr uint8_t kBinary = 0;
inline constexpr uint8_t kSuppressGoAhead = 3;
inline constexpr uint8_t kComPort = 44;

// COM-PORT-OPTION commands as the client sends them; the server answers with
// the command plus kServerOffset.
enum class Command : uint8_t {
  kSetBaudRate = 1,
  kSetDataSize = 2,
  kSetParity = 3,
  kSetStopSize = 4,
  kSetControl = 5,
  kNotifyLineState = 6,
  kNotifyModemState = 7,
  kPurgeData = 12,
};
inline constexpr uint8_t kServerOffset = 100;
inline constexpr size_t kCommandSlots = 13;

// Values of SET-PARITY, SET-STOPSIZE, SET-CONTROL and PURGE-DATA.
inline constexpr uint8_t kParityNone = 1, kParityOdd = 2, kParityEven = 3, kParityMark = 4,
                         kParitySpace = 5;
inline constexpr uint8_t kStopOne = 1, kStopTwo = 2, kStopOneAndHalf = 3;
inline constexpr uint8_t kControlNoFlow = 1, kControlRtsOn = 11, kControlRtsOff = 12;
inline constexpr uint8_t kPurgeReceive = 1;

// A reply is three bytes, and the last byte of a command can complete it.
inline constexpr size_t kRepliesPerByte = 3;

// Appends `count` data bytes with every 0xFF doubled.
void AppendData(const uint8_t* data, size_t count, Bytes& out);

// Appends a COM-PORT request: SET-BAUDRATE carries four bytes (big-endian),
// every other command one.
void AppendRequest(Command command, uint32_t value, Bytes& out);

class Decoder {
 public:
  Decoder();

  // What the client says first: WILL BINARY, DO BINARY, WILL COM-PORT-OPTION.
  void AppendGreeting(Bytes& out);

  // Takes bytes from the server: data bytes go to `data`, replies to its
  // option negotiation to `reply`. Stops after a complete sub-negotiation, so
  // that the caller can see an answer at its place in the data; returns the
  // count of bytes consumed (at least one when `count` is not 0). Each call
  // adds at most one data byte and kRepliesPerByte reply bytes for each byte
  // it consumes.
  size_t Feed(const uint8_t* in, size_t count, Bytes& data, Bytes& reply);

  // Binary both ways and COM-PORT-OPTION agreed.
  bool Negotiated() const;
  // The server refused binary or COM-PORT-OPTION.
  bool Refused() const { return refused_; }

  // The server's last answer to `command` since ClearAnswer. Answers to an
  // RTS request (SET-CONTROL 11 or 12) and notifications are dropped, so that
  // a late RTS answer cannot pass for the flow control one.
  std::optional<uint32_t> Answer(Command command) const;
  void ClearAnswer(Command command);

 private:
  enum class State : uint8_t { kData, kIac, kOption, kSub, kSubIac };
  enum OptionState : uint8_t { kOff, kAsked, kOn };

  void Negotiate(uint8_t verb, uint8_t option, Bytes& reply);
  void EndSub();

  State state_ = State::kData;
  uint8_t verb_ = 0;
  Bytes sub_;
  std::array<OptionState, 256> local_{};   // what we do
  std::array<OptionState, 256> remote_{};  // what the server does
  bool refused_ = false;
  std::array<std::optional<uint32_t>, kCommandSlots> answers_{};
};

}  // namespace vardlink::net::rfc2217
