// SPDX-License-Identifier: MIT
// A cash register that sends the fuzz input, byte by byte, whatever the
// library writes, on the recording fake of the platform layer with COM1
// open. Nothing of the input is lost to the library's purges.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fake_platform.h"
#include "port_state.h"
#include "vardlink.h"

namespace vardlink::fuzz {

inline void Require(bool condition) {
  if (!condition) __builtin_trap();
}

class FuzzPeer {
 public:
  FuzzPeer(const uint8_t* data, size_t size) {
    platform_.fake.record_reads = false;
    platform_.fake.purge_discards = false;
    platform_.fake.peer_bytes.assign(data, data + size);
    Require(OpenCom232(0) != -1);
  }
  ~FuzzPeer() { CloseCom232(); }

  size_t Unread() const { return platform_.fake.peer_bytes.size(); }

 private:
  test::InstalledFake platform_;
};

}  // namespace vardlink::fuzz
