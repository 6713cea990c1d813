#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace archive {

// Traditional PKWARE zip encryption. The system's minizip is built without it, so entries are
// read and written raw and passed through this cipher.
class PkwareCipher {
public:
  static constexpr size_t kHeaderSize = 12;

  explicit PkwareCipher(std::string_view password);
  void decrypt(uint8_t* bytes, size_t count);
  void encrypt(uint8_t* bytes, size_t count);
  // The encryption header for an entry whose check byte is `checkByte` (the CRC's high byte).
  std::array<uint8_t, kHeaderSize> makeHeader(uint8_t checkByte);

private:
  uint32_t key0_ = 0x12345678;
  uint32_t key1_ = 0x23456789;
  uint32_t key2_ = 0x34567890;
};

}  // namespace archive
