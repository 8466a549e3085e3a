// SPDX-License-Identifier: MIT
#include "platform.h"

namespace vardlink {
namespace {

Platform* replacement = nullptr;

}  // namespace

Platform& ActivePlatform() {
  return replacement ? *replacement : NativePlatform();
}

// With no replacement set, this returns the native platform, so handing the result back later
// restores what was in use.
Platform* SetPlatform(Platform* platform) {
  Platform* previous = replacement ? replacement : &NativePlatform();
  replacement = platform;
  return previous;
}

}  // namespace vardlink
