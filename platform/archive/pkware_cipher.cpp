#include "platform/archive/pkware_cipher.h"

#include <random>

namespace archive {
namespace {

// The zip CRC-32 table, built at compile time so the per-byte steps below inline to a load.
constexpr std::array<uint32_t, 256> kCrcTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

struct Keys {
  uint32_t k0, k1, k2;

  uint8_t stream() const {
    uint32_t temp = (k2 & 0xffff) | 2;
    return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
  }
  void update(uint8_t plain) {
    k0 = kCrcTable[(k0 ^ plain) & 0xff] ^ (k0 >> 8);
    k1 = (k1 + (k0 & 0xff)) * 134775813u + 1;
    k2 = kCrcTable[(k2 ^ (k1 >> 24)) & 0xff] ^ (k2 >> 8);
  }
};

}  // namespace

PkwareCipher::PkwareCipher(std::string_view password) {
  Keys keys{key0_, key1_, key2_};
  for (char c : password) keys.update(static_cast<uint8_t>(c));
  key0_ = keys.k0, key1_ = keys.k1, key2_ = keys.k2;
}

// The keys stay in registers for the whole run: each byte's key depends on the byte before.
void PkwareCipher::decrypt(uint8_t* bytes, size_t count) {
  Keys keys{key0_, key1_, key2_};
  for (size_t i = 0; i < count; ++i) {
    uint8_t plain = bytes[i] ^ keys.stream();
    bytes[i] = plain;
    keys.update(plain);
  }
  key0_ = keys.k0, key1_ = keys.k1, key2_ = keys.k2;
}

void PkwareCipher::encrypt(uint8_t* bytes, size_t count) {
  Keys keys{key0_, key1_, key2_};
  for (size_t i = 0; i < count; ++i) {
    uint8_t plain = bytes[i];
    bytes[i] = plain ^ keys.stream();
    keys.update(plain);
  }
  key0_ = keys.k0, key1_ = keys.k1, key2_ = keys.k2;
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
