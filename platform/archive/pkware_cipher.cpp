#include "platform/archive/pkware_cipher.h"

#include <zlib.h>

#include <random>

namespace archive {
namespace {

uint32_t crcStep(uint32_t crc, uint8_t byte) {
  static const z_crc_t* table = get_crc_table();
  return table[(crc ^ byte) & 0xff] ^ (crc >> 8);
}

}  // namespace

PkwareCipher::PkwareCipher(std::string_view password) {
  for (char c : password) update(static_cast<uint8_t>(c));
}

uint8_t PkwareCipher::keyStream() const {
  uint32_t temp = (key2_ & 0xffff) | 2;
  return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
}

void PkwareCipher::update(uint8_t plain) {
  key0_ = crcStep(key0_, plain);
  key1_ = (key1_ + (key0_ & 0xff)) * 134775813u + 1;
  key2_ = crcStep(key2_, static_cast<uint8_t>(key1_ >> 24));
}

void PkwareCipher::decrypt(uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    bytes[i] ^= keyStream();
    update(bytes[i]);
  }
}

void PkwareCipher::encrypt(uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t plain = bytes[i];
    bytes[i] ^= keyStream();
    update(plain);
  }
}

std::array<uint8_t, PkwareCipher::kHeaderSize> PkwareCipher::makeHeader(uint8_t checkByte) {
  std::array<uint8_t, kHeaderSize> header{};
  std::random_device random;
  for (size_t i = 0; i + 1 < kHeaderSize; ++i) header[i] = static_cast<uint8_t>(random());
  header[kHeaderSize - 1] = checkByte;
  encrypt(header.data(), header.size());
  return header;
}

}  // namespace archive
