// SPDX-License-Identifier: MIT
// The five calls of the program, made to the library Vardlink.
#pragma once

#include "serial_link_calls.h"

namespace skarnel {

SerialLinkCalls& VardlinkCalls();

}  // namespace skarnel
