// SPDX-License-Identifier: MIT
#include "fonts_aside.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QStringList>
#include <system_error>

FontsAside::FontsAside() {
  try {
    thread_ = std::jthread([this] { Load(); });
  } catch (const std::system_error&) {
    // No thread: Qt loads the fonts itself at the first query.
  }
}

FontsAside::~FontsAside() {
  Release(false);
}

void FontsAside::ApplicationReady() {
  Release(true);
}

void FontsAside::Release(bool application) {
  if (released_.exchange(true)) return;
  application_ = application;
  gate_.release();
}

void FontsAside::Load() {
  // Parsing fontconfig's configuration is most of the font system's start;
  // Qt's own FcInit() later finds it done.
  FcInit();
  gate_.acquire();
  if (application_) QFontDatabase::families();
}
