// SPDX-License-Identifier: MIT
#include "rfc2217.h"

#include <cstring>

namespace vardlink::net::rfc2217 {
namespace {

// A sub-negotiation longer than this (a server's signature text) is cut.
constexpr size_t kMaxSub = 64;

// Options the client agrees to perform when the server sends DO; any other gets WONT.
bool SupportedLocally(uint8_t option) {
  return option == kBinary || option == kComPort || option == kSuppressGoAhead;
}

// COM-PORT-OPTION is missing here because only the client offers it: a server's own WILL for it is
// answered with DONT.
bool SupportedRemotely(uint8_t option) {
  return option == kBinary || option == kSuppressGoAhead;
}

void AppendVerb(uint8_t verb, uint8_t option, Bytes& out) {
  out.insert(out.end(), {kIac, verb, option});
}

}  // namespace

// Copies whole runs between 0xFF bytes instead of going byte by byte. For {1, 255, 2} it appends
// 1, then the pair 255 255, then 2. An empty input appends nothing.
void AppendData(const uint8_t* data, size_t count, Bytes& out) {
  const uint8_t* end = data + count;
  while (data < end) {
    const void* found = std::memchr(data, kIac, static_cast<size_t>(end - data));
    const uint8_t* stop = found ? static_cast<const uint8_t*>(found) : end;
    out.insert(out.end(), data, stop);
    if (stop == end) break;
    out.insert(out.end(), {kIac, kIac});
    data = stop + 1;
  }
}

// For SET-BAUDRATE 9600 (0x2580) the value bytes are 0, 0, 37, 128, between IAC SB 44 1 and IAC
// SE. Other commands keep only the low byte of `value`.
void AppendRequest(Command command, uint32_t value, Bytes& out) {
  out.insert(out.end(), {kIac, kSb, kComPort, static_cast<uint8_t>(command)});
  uint8_t bytes[4];
  size_t size = 1;
  if (command == Command::kSetBaudRate) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    size = 4;
  } else {
    bytes[0] = static_cast<uint8_t>(value);
  }
  // The value needs the same doubling as data: a lone 0xFF in it would read as the start of a
  // command and end the sub-negotiation early.
  AppendData(bytes, size, out);
  out.insert(out.end(), {kIac, kSe});
}

Decoder::Decoder() {
  sub_.reserve(kMaxSub);
}

void Decoder::AppendGreeting(Bytes& out) {
  // Marked as asked before any answer can arrive, so that Negotiate takes the server's DO or WILL
  // as the answer and does not reply to it again.
  local_[kBinary] = remote_[kBinary] = local_[kComPort] = kAsked;
  AppendVerb(kWill, kBinary, out);
  AppendVerb(kDo, kBinary, out);
  AppendVerb(kWill, kComPort, out);
}

bool Decoder::Negotiated() const {
  return local_[kBinary] == kOn && remote_[kBinary] == kOn && local_[kComPort] == kOn;
}

std::optional<uint32_t> Decoder::Answer(Command command) const {
  return answers_[static_cast<size_t>(command)];
}

void Decoder::ClearAnswer(Command command) {
  answers_[static_cast<size_t>(command)].reset();
}

// A state machine whose state lives in the members, so a command or sub-negotiation may be split
// anywhere between two calls. Negotiation replies are appended as each option byte completes its
// command.
size_t Decoder::Feed(const uint8_t* in, size_t count, Bytes& data, Bytes& reply) {
  size_t i = 0;
  while (i < count) {
    if (state_ == State::kData) {
      // Plain data is copied in one run up to the next IAC, which is consumed here without being
      // passed on.
      const void* found = std::memchr(in + i, kIac, count - i);
      const size_t stop =
          found ? static_cast<size_t>(static_cast<const uint8_t*>(found) - in) : count;
      data.insert(data.end(), in + i, in + stop);
      i = stop;
      if (i == count) break;
      state_ = State::kIac;
      ++i;
      continue;
    }
    const uint8_t b = in[i++];
    switch (state_) {
      case State::kData:
        break;
      case State::kIac:
        if (b == kIac) {
          data.push_back(kIac);
          // The verbs are contiguous, 251 to 254, so the range test covers WILL, WONT, DO and
          // DONT.
          state_ = State::kData;
        } else if (b >= kWill && b <= kDont) {
          verb_ = b;
          state_ = State::kOption;
        } else if (b == kSb) {
          sub_.clear();
          state_ = State::kSub;
        } else {
          state_ = State::kData;  // NOP, data mark, go-ahead and the like
        }
        break;
      case State::kOption:
        Negotiate(verb_, b, reply);
        state_ = State::kData;
        break;
      case State::kSub:
        if (b == kIac) {
          state_ = State::kSubIac;
        } else if (sub_.size() < kMaxSub) {
          sub_.push_back(b);
        }
        break;
      case State::kSubIac:
        if (b == kIac) {
          if (sub_.size() < kMaxSub) sub_.push_back(kIac);
          state_ = State::kSub;
        } else {
          // IAC SE ends it; any other command after IAC ends it as well.
          state_ = State::kData;
          EndSub();
          // `i` is already past the closing byte and the state is back to data, so the next call
          // resumes right after the answer.
          return i;
        }
        break;
    }
  }
  return i;
}

// Replies only when a request changes the option's state or asks for an unsupported one. Repeating
// an agreed state stays silent, which keeps the two sides from acknowledging each other endlessly.
// A DO for an option in kOff draws WILL; in kAsked our WILL has already been sent, so it only
// becomes kOn.
void Decoder::Negotiate(uint8_t verb, uint8_t option, Bytes& reply) {
  OptionState& local = local_[option];
  OptionState& remote = remote_[option];
  switch (verb) {
    case kDo:
      if (!SupportedLocally(option)) {
        AppendVerb(kWont, option, reply);
      } else if (local != kOn) {
        if (local == kOff) AppendVerb(kWill, option, reply);
        local = kOn;
      }
      break;
    case kDont:
      // Only a DONT that answers our own offer counts as a refusal. Once set, the flag stays set.
      if (local == kAsked && (option == kBinary || option == kComPort)) refused_ = true;
      if (local == kOn) AppendVerb(kWont, option, reply);
      local = kOff;
      break;
    case kWill:
      if (!SupportedRemotely(option)) {
        AppendVerb(kDont, option, reply);
      } else if (remote != kOn) {
        if (remote == kOff) AppendVerb(kDo, option, reply);
        remote = kOn;
      }
      break;
    case kWont:
      if (remote == kAsked && option == kBinary) refused_ = true;
      if (remote == kOn) AppendVerb(kDont, option, reply);
      remote = kOff;
      break;
  }
}

void Decoder::EndSub() {
  // A usable answer has at least the option and a command byte above 100; 101, for example,
  // answers command 1.
  if (sub_.size() < 2 || sub_[0] != kComPort || sub_[1] <= kServerOffset) return;
  const uint8_t command = static_cast<uint8_t>(sub_[1] - kServerOffset);
  // Keeps the index inside answers_, since the command byte comes from the server.
  if (command >= kCommandSlots) return;
  uint32_t value = 0;
  // Big-endian, at most four bytes: 0, 0, 37, 128 gives 9600, a single byte gives itself, and no
  // value bytes give 0.
  for (size_t i = 2; i < sub_.size() && i < 6; ++i) value = (value << 8) | sub_[i];
  if (command == static_cast<uint8_t>(Command::kNotifyLineState) ||
      command == static_cast<uint8_t>(Command::kNotifyModemState)) {
    return;
  }
  if (command == static_cast<uint8_t>(Command::kSetControl) &&
      (value == kControlRtsOn || value == kControlRtsOff)) {
    return;
  }
  answers_[command] = value;
}

}  // namespace vardlink::net::rfc2217
