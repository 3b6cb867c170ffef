// The unit's fixed material: the same in every component that shares blobs.
#pragma once

#include <cstdint>

// Hidden: every library that carries the unit keeps its own copy of the tables, so two such
// libraries in one process do not export (and interpose) the same data.
#pragma GCC visibility push(hidden)
namespace credcipher::material {

extern const uint8_t kUserKey[64];
extern const uint8_t kPasswordKey[64];
extern const uint8_t kNumberKey[64];
extern const uint8_t kHeaderKey[64];
extern const uint8_t kExtension[256];
extern const uint8_t kDesChain[8];
extern const uint8_t kFealChain[8];

}  // namespace credcipher::material
#pragma GCC visibility pop
