// SPDX-License-Identifier: MIT
// CalcChecksum on arbitrary frames and lengths. The first two input bytes
// choose the length, from -3 up to the frame's size; the frame is the rest,
// copied into a buffer of exactly its size so that any read past it is
// caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "vardlink.h"

namespace {

constexpr uint8_t kDle = 0x10;
constexpr uint8_t kEtx = 0x03;

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// The check byte as the frame format defines it: XOR of the payload from
// the third byte, DLE escapes removed, up to DLE ETX (or a DLE with nothing
// after it), then XOR ETX.
uint8_t Expected(const uint8_t* frame, int32_t length) {
  uint8_t check = kEtx;
  bool escaped = false;
  for (int32_t i = 2; i < length; ++i) {
    if (!escaped && frame[i] == kDle) {
      escaped = true;
      continue;
    }
    if (escaped && frame[i] == kEtx) break;
    escaped = false;
    check ^= frame[i];
  }
  return check;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t frame_size = size - 2;
  const uint32_t choice = static_cast<uint32_t>(data[0]) << 8 | data[1];
  const int32_t length = static_cast<int32_t>(choice % (frame_size + 4)) - 3;

  const std::unique_ptr<uint8_t[]> frame(new uint8_t[frame_size]);
  if (frame_size > 0) std::memcpy(frame.get(), data + 2, frame_size);
  const uint8_t check = CalcChecksum(frame.get(), length);
  Require(check == Expected(frame.get(), length));
  if (length <= 2) Require(check == kEtx);
  return 0;
}
