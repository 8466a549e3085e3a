// SPDX-License-Identifier: MIT
// The Telnet COM-PORT decoder on arbitrary server bytes, fed whole and in
// pieces (the first input byte chooses their size, as a socket may split the
// stream anywhere). Each Feed moves on and makes at most one data byte and
// kRepliesPerByte reply bytes for each byte it takes, which the transport's
// caps rely on; how the stream is split changes nothing. Data encoded for the
// wire decodes back to itself.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "rfc2217.h"

namespace {

namespace rfc2217 = vardlink::net::rfc2217;
using rfc2217::Bytes;

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

struct Decoded {
  Bytes data, reply;
  bool negotiated = false, refused = false;
  std::array<std::optional<uint32_t>, rfc2217::kCommandSlots> answers{};
  bool operator==(const Decoded&) const = default;
};

Decoded Decode(const uint8_t* in, size_t count, size_t piece) {
  rfc2217::Decoder d;
  Bytes greeting;
  d.AppendGreeting(greeting);
  Decoded out;
  for (size_t at = 0; at < count;) {
    const size_t size = std::min(piece, count - at);
    const size_t data_before = out.data.size(), reply_before = out.reply.size();
    const size_t used = d.Feed(in + at, size, out.data, out.reply);
    Require(used >= 1 && used <= size);
    Require(out.data.size() - data_before <= used);
    Require(out.reply.size() - reply_before <= rfc2217::kRepliesPerByte * used);
    at += used;
  }
  out.negotiated = d.Negotiated();
  out.refused = d.Refused();
  for (size_t i = 0; i < out.answers.size(); ++i)
    out.answers[i] = d.Answer(static_cast<rfc2217::Command>(i));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t piece = data[0] % 16 + 1;
  const uint8_t* in = data + 1;
  const size_t count = size - 1;
  Require(Decode(in, count, piece) == Decode(in, count, count));

  Bytes encoded;
  rfc2217::AppendData(in, count, encoded);
  const Decoded round_trip = Decode(encoded.data(), encoded.size(), encoded.size());
  Require(round_trip.data == Bytes(in, in + count));
  Require(round_trip.reply.empty());
  return 0;
}
