// SPDX-License-Identifier: MIT
// Runs the start's waits on a thread of its own while the main thread builds
// the window: fontconfig's configuration at once, before the application
// exists; as soon as it does, Qt's font database and then the connection to
// the session bus, which the accessibility bridge waits on when it starts, at
// the form's first control.
// The form's first font query finds the database loaded, or waits for the
// rest of it; the bridge finds the bus connected, or waits for that.
#pragma once

#include <atomic>
#include <semaphore>
#include <thread>

class StartupAside {
 public:
  StartupAside();
  ~StartupAside();
  StartupAside(const StartupAside&) = delete;
  StartupAside& operator=(const StartupAside&) = delete;

  // The application exists: the database and the bus may be loaded now.
  // Once only.
  void ApplicationReady();

 private:
  void Load();
  void Release(bool application);

  std::binary_semaphore gate_{0};
  std::atomic<bool> released_ = false;
  bool application_ = false;  // written before the gate opens, read after
  std::jthread thread_;       // last: joined before the members above go
};
