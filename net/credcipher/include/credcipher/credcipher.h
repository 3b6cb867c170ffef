// The credential cipher: a cascade of up to 16 layers driven by one key of up to 64 bytes,
// wrapped in a 24-byte envelope (checksum, salt, length), and the sealed user/password pairs
// built on it. The key areas are built in, so this keeps stored blobs compatible between the
// components; it is obfuscation, not protection. Every function returns nonzero on success
// and 0 on failure, and never logs what it handles.
#pragma once

#include <cstddef>
#include <cstdint>

namespace credcipher {

enum LayerCode : uint16_t {
  kLayerAdd = 1,
  kLayerFeal = 2,
  kLayerDes = 4,
  kLayerXor = 8,
  kLayerMap = 16,
  kLayerRotate = 32,
  kLayerDesColumns = 64,
  kLayerFealColumns = 128,
};

enum ParityType : uint16_t { kParityKeep = 0, kParityEven = 1, kParityOdd = 2 };

constexpr int kMaxLayers = 16;
constexpr int kMaxKey = 64;
constexpr int kEnvelopeSize = 24;

constexpr size_t kUserBlobSize = 96;
constexpr size_t kPasswordBlobSize = 88;
constexpr size_t kMaxUserName = 31;
constexpr size_t kMaxPassword = 16;

// mode 0 seals, 1 opens. outLength: capacity on entry, bytes written on success (on a too-small
// buffer when sealing: the needed length, with the call failing).
int CryptProcessBuffer(int mode, int layerCount, const uint16_t* methods, int parity,
                       const uint8_t* key, int keyLength, const uint8_t* input, uint32_t inputLength,
                       uint8_t* output, uint32_t* outLength);

// Sealed length of inputLength bytes for a method list; 0 for an invalid list.
uint32_t CryptSealedSize(int layerCount, const uint16_t* methods, uint32_t inputLength);

// Seeds the unit's MSVC-style generator (values 0..32767) with seed, or the time in seconds for
// 0; returns the seed used. Salts and padding never come from it: they are drawn from the
// kernel's random source.
uint32_t CryptSeedRandom(uint32_t seed);

// The access manager's form: layers 1, 4 x8, 64, 128, parity 2, the key being the string with
// its terminating zero (at most 8 characters).
int CryptProcessWithKeyString(int mode, const char* keyString, const uint8_t* input, uint32_t inputLength,
                              uint8_t* output, uint32_t* outLength);
int CryptKeyStringSealedSize(uint32_t inputLength, uint32_t* size);

// User blob 96 bytes (sealed name + sealed number), password blob 88 bytes (sealed password +
// the same sealed number). Names of at most 31 bytes, passwords of at most 16.
int SealCredentialPair(const char* user, const char* password, uint32_t number, uint8_t* userBlob,
                       uint8_t* passwordBlob);
// user takes 32 bytes, password 17. Blobs longer than 96/88 bytes (zero-filled) read the same,
// since only the fixed leading bytes are used.
int OpenCredentialPair(const uint8_t* userBlob, const uint8_t* passwordBlob, char* user, char* password,
                       uint32_t* number);
int OpenCredentialFirst(const uint8_t* userBlob, char* user, uint32_t* number);
int OpenCredentialSecond(const uint8_t* passwordBlob, char* password, uint32_t* number);

}  // namespace credcipher
