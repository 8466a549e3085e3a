// SPDX-License-Identifier: MIT
// Loads the fonts on a thread of its own while the program starts:
// fontconfig's configuration at once, before the application exists, and
// Qt's font database as soon as it does. The form's first font query then
// finds the database loaded, or waits for the rest of it.
#pragma once

#include <atomic>
#include <semaphore>
#include <thread>

class FontsAside {
 public:
  FontsAside();
  ~FontsAside();
  FontsAside(const FontsAside&) = delete;
  FontsAside& operator=(const FontsAside&) = delete;

  // The application exists: the database may be loaded now. Once only.
  void ApplicationReady();

 private:
  void Load();
  void Release(bool application);

  std::binary_semaphore gate_{0};
  std::atomic<bool> released_ = false;
  bool application_ = false;  // written before the gate opens, read after
  std::jthread thread_;       // last: joined before the members above go
};
