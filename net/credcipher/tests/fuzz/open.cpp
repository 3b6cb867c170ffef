// Opening on any bytes (stored blobs are registry values others can write): it must neither
// crash nor read past its input, whatever the header claims.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "credcipher/credcipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> in(data, data + size);
  if (size >= 1) {
    uint16_t methods[16];
    int count = 1 + data[0] % 16;
    for (int i = 0; i < count; ++i) methods[i] = static_cast<uint16_t>(1u << ((data[0] + i * 3) % 8));
    uint8_t out[256];
    uint32_t n = sizeof out;
    const uint8_t key[3] = {7, 8, 9};
    credcipher::CryptProcessBuffer(1, count, methods, 2, key, 3, in.data() + 1, static_cast<uint32_t>(size - 1),
                                   out, &n);
  }
  std::vector<uint8_t> user(96, 0), pass(88, 0);
  std::memcpy(user.data(), data, size < 96 ? size : 96);
  if (size > 96) std::memcpy(pass.data(), data + 96, size - 96 < 88 ? size - 96 : 88);
  char name[32], password[17];
  uint32_t number;
  credcipher::OpenCredentialPair(user.data(), pass.data(), name, password, &number);
  return 0;
}
