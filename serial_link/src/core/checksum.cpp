// SPDX-License-Identifier: MIT
// CalcChecksum: XOR of a DLE-framed message's payload, then ETX.
#include "checksum.h"

#include "protocol.h"

namespace vardlink {

uint8_t FrameChecksum(const uint8_t* frame, int32_t length) {
  uint8_t check = 0;
  for (int32_t pos = kChecksumPayloadStart; pos < length; ++pos) {
    if (frame[pos] == protocol::kDle) {
      // A DLE is never counted itself; the byte after it is data, unless it
      // is ETX. A DLE with nothing after it inside the length ends the frame.
      if (++pos >= length || frame[pos] == protocol::kEtx) break;
    }
    check ^= frame[pos];
  }
  return check ^ protocol::kEtx;
}

}  // namespace vardlink
