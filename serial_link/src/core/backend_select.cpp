// SPDX-License-Identifier: MIT
// Which backend and system services the process uses: the build's own, or a
// test's fake.
#include "backend.h"
#include "system.h"

namespace vardlink {
namespace {

Backend* backend_replacement = nullptr;
System* system_replacement = nullptr;

}  // namespace

Backend& ActiveBackend() {
  return backend_replacement ? *backend_replacement : NativeBackend();
}

Backend* SetBackend(Backend* backend) {
  Backend* previous = backend_replacement ? backend_replacement : &NativeBackend();
  backend_replacement = backend;
  return previous;
}

System& ActiveSystem() {
  return system_replacement ? *system_replacement : NativeSystem();
}

System* SetSystem(System* system) {
  System* previous = system_replacement ? system_replacement : &NativeSystem();
  system_replacement = system;
  return previous;
}

}  // namespace vardlink
