// SPDX-License-Identifier: MIT
// Records the messages the library presents, through the presenter export.
#pragma once

#include <string>
#include <vector>

namespace vardlink::test {

struct Message {
  std::string title, text;  // UTF-8
};

// Installs itself as the message presenter; the default comes back on
// destruction. One at a time.
class PresenterRecorder {
 public:
  PresenterRecorder();
  ~PresenterRecorder();
  PresenterRecorder(const PresenterRecorder&) = delete;
  PresenterRecorder& operator=(const PresenterRecorder&) = delete;

  const std::vector<Message>& Messages() const { return messages_; }

 private:
  static void Present(const char* title, const char* text);
  std::vector<Message> messages_;
};

}  // namespace vardlink::test
