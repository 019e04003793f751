// Takes values one by one from the fuzzer's bytes; past the end every value is 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace pagorin::fuzz {

class ByteSource {
 public:
  explicit ByteSource(std::string_view bytes) : bytes_(bytes) {}

  bool empty() const { return bytes_.empty(); }

  uint8_t byte() {
    if (bytes_.empty()) return 0;
    const auto b = static_cast<uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return b;
  }

  int16_t short_value() {
    const int low = byte();
    const int high = byte();
    return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
  }

  // Up to `most` bytes, as many as the next byte says.
  std::string_view text(std::size_t most) {
    std::size_t n = byte();
    if (n > most) n = most;
    if (n > bytes_.size()) n = bytes_.size();
    const std::string_view t = bytes_.substr(0, n);
    bytes_.remove_prefix(n);
    return t;
  }

 private:
  std::string_view bytes_;
};

}  // namespace pagorin::fuzz
