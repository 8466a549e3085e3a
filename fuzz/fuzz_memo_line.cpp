// SPDX-License-Identifier: MIT
// EncodeMemoLine on an arbitrary line: the output never outgrows the line,
// and a line without "[" passes unchanged. The encoder lives on the heap so
// that a write past SendBuffer leaves the allocation.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "memo_encoding.h"

namespace {

class OneLine final : public skarnel::MemoSource {
 public:
  explicit OneLine(std::string line) : line_(std::move(line)) {}
  int LineCount() const override { return 1; }
  std::string Line(int index) const override { return index == 0 ? line_ : std::string(); }

 private:
  std::string line_;
};

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const OneLine memo(std::string(reinterpret_cast<const char*>(data), size));
  const auto encoder = std::make_unique<skarnel::MemoEncoder>(memo);
  encoder->EncodeMemoLine(0);

  // What survives of the line: at most 63 characters, up to a zero byte.
  const std::string kept(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size < 63 ? size : 63));
  const int32_t length = encoder->SendLength();
  Require(length >= 0 && static_cast<size_t>(length) <= kept.size());
  if (kept.find('[') == std::string::npos) {
    Require(std::memcmp(encoder->SendBuffer().data(), kept.data(), kept.size()) == 0);
    Require(static_cast<size_t>(length) == kept.size());
  }

  encoder->EncodeMemoLine(1);  // past the last line
  Require(encoder->SendLength() == 0);
  return 0;
}
