// SPDX-License-Identifier: MIT
#include "presenter_recorder.h"

#include "vardlink.h"

namespace vardlink::test {
namespace {

// Present is static and receives no context, so this pointer leads it to the living recorder. It
// is null while none exists, and messages are then dropped.
PresenterRecorder* active = nullptr;

}  // namespace

PresenterRecorder::PresenterRecorder() {
  active = this;
  VardlinkSetMessagePresenter(&PresenterRecorder::Present);
}

PresenterRecorder::~PresenterRecorder() {
  VardlinkSetMessagePresenter(nullptr);
  active = nullptr;
}

void PresenterRecorder::Present(const char* title, const char* text) {
  if (active) active->messages_.push_back(Message{title, text});
}

}  // namespace vardlink::test
