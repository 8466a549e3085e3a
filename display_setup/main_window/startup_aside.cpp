// SPDX-License-Identifier: MIT
#include "startup_aside.h"

#include <fontconfig/fontconfig.h>

#include <QDBusConnection>
#include <QFontDatabase>
#include <QStringList>
#include <system_error>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace {

// A new thread waits on the CPU of the thread that started it until the
// scheduler moves it, a tick or more later, and then shares that CPU with the
// main thread's start: it is placed on another CPU of the process's at once.
void AwayFromThisCpu(std::jthread& thread) {
#ifdef __linux__
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int here = sched_getcpu();
  if (here < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  CPU_CLR(here, &allowed);
  if (CPU_COUNT(&allowed) > 0) {
    pthread_setaffinity_np(thread.native_handle(), sizeof allowed, &allowed);
  }
#else
  (void)thread;
#endif
}

}  // namespace

StartupAside::StartupAside() {
  try {
    thread_ = std::jthread([this] { Load(); });
    AwayFromThisCpu(thread_);
  } catch (const std::system_error&) {
    // No thread: Qt loads the fonts and connects the bus itself when asked.
  }
}

StartupAside::~StartupAside() {
  Release(false);
}

void StartupAside::ApplicationReady() {
  Release(true);
}

void StartupAside::Release(bool application) {
  if (released_.exchange(true)) return;
  application_ = application;
  gate_.release();
}

void StartupAside::Load() {
  // Parsing fontconfig's configuration is most of the font system's start;
  // Qt's own FcInit() later finds it done.
  FcInit();
  gate_.acquire();
  if (!application_) return;
  QFontDatabase::families();
  // The session bus, or the failed attempt at one (several milliseconds
  // without a bus), is then ready for the accessibility bridge.
  QDBusConnection::sessionBus();
}
