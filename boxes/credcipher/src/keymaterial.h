// The unit's fixed material: the same in every component that shares blobs.
#pragma once

#include <cstdint>

namespace credcipher::material {

extern const uint8_t kUserKey[64];
extern const uint8_t kPasswordKey[64];
extern const uint8_t kNumberKey[64];
extern const uint8_t kHeaderKey[64];
extern const uint8_t kExtension[256];
extern const uint8_t kDesChain[8];
extern const uint8_t kFealChain[8];

}  // namespace credcipher::material
