// The layered cipher, its envelope and the credential pairs built on it.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "credcipher/blocks.h"
#include "credcipher/credcipher.h"
#include "keymaterial.h"
#include "win32/uuid.h"

namespace credcipher {
namespace {

using Bytes = std::vector<uint8_t>;

const uint16_t kHeaderMethods[] = {kLayerAdd, kLayerFealColumns, kLayerDes, kLayerDes, kLayerDes, kLayerDes,
                                   kLayerDes, kLayerDes, kLayerDes, kLayerDes, kLayerDesColumns};
const uint16_t kKeyStringMethods[] = {kLayerAdd, kLayerDes, kLayerDes, kLayerDes, kLayerDes, kLayerDes,
                                      kLayerDes, kLayerDes, kLayerDes, kLayerDesColumns, kLayerFealColumns};
const uint16_t kUserMethods[] = {kLayerAdd, kLayerDes};
const uint16_t kPasswordMethods[] = {kLayerXor, kLayerDes};
const uint16_t kNumberMethods[] = {kLayerMap, kLayerDes};

constexpr uint32_t kSealedUser = 56, kSealedPassword = 48, kSealedNumber = 40;
constexpr uint32_t kUserPlain = 32, kPasswordPlain = 17, kNumberPlain = 11;

struct Context {
  int count = 0;
  uint16_t methods[kMaxLayers] = {};
  int parity = 0;
  uint8_t key[kMaxKey] = {};  // the working key, always 64 bytes
};

bool IsBlock(uint16_t code) {
  return code == kLayerFeal || code == kLayerDes || code == kLayerDesColumns || code == kLayerFealColumns;
}

bool ValidMethods(int count, const uint16_t* methods) {
  if (count < 1 || count > kMaxLayers || !methods) return false;
  for (int i = 0; i < count; ++i) {
    switch (methods[i]) {
      case kLayerAdd: case kLayerFeal: case kLayerDes: case kLayerXor:
      case kLayerMap: case kLayerRotate: case kLayerDesColumns: case kLayerFealColumns:
        break;
      default:
        return false;
    }
  }
  return true;
}

bool BuildContext(uint8_t salt, int count, const uint16_t* methods, int parity, const uint8_t* key, int keyLength,
                  Context* ctx) {
  if (!ValidMethods(count, methods) || parity < 0 || parity > 2 || keyLength < 1 || keyLength > kMaxKey || !key) {
    return false;
  }
  ctx->count = count;
  std::memcpy(ctx->methods, methods, sizeof(uint16_t) * static_cast<size_t>(count));
  ctx->parity = parity;
  std::memcpy(ctx->key, key, static_cast<size_t>(keyLength));
  for (int i = keyLength; i < kMaxKey; ++i) {
    ctx->key[i] = material::kExtension[(salt + (i - keyLength)) & 0xFF];
  }
  return true;
}

uint64_t CascadeLength(int count, const uint16_t* methods, uint64_t n) {
  for (int i = 0; i < count; ++i) {
    if (IsBlock(methods[i])) return (n + 7) / 8 * 8;
  }
  return n;
}

bool RandomBytes(uint8_t* p, size_t size) { return pel::win32::FillRandom(p, size); }

void Wipe(void* p, size_t n) { explicit_bzero(p, n); }

struct Wiped {
  Bytes& b;
  ~Wiped() { Wipe(b.data(), b.size()); }
};

uint8_t WithParity(uint8_t b, int parity) {
  if (parity == kParityKeep) return b;
  b &= 0x7F;
  int ones = __builtin_popcount(b);
  bool odd = ones & 1;
  // Bit 7 completes the count: even type wants an even total, odd type an odd one.
  bool set = parity == kParityEven ? odd : !odd;
  return static_cast<uint8_t>(b | (set ? 0x80 : 0));
}

void RotateKeyRight(uint8_t key[8]) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | key[i];
  v = v >> 1 | v << 63;
  for (int i = 0; i < 8; ++i) key[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One chained block layer over buf (already a multiple of 8 long).
void BlockLayer(bool des, const uint8_t key0[8], bool decipher, Bytes& buf) {
  uint8_t key[8], chain[8];
  std::memcpy(key, key0, 8);
  std::memcpy(chain, des ? material::kDesChain : material::kFealChain, 8);
  for (size_t off = 0; off < buf.size(); off += 8) {
    uint8_t* blk = buf.data() + off;
    uint8_t out[8];
    if (des) {
      DesSchedule s;
      DesKeySchedule(key, false, &s);
      if (decipher) {
        DesBlock(s, false, true, blk, out);
      } else {
        for (int i = 0; i < 8; ++i) blk[i] ^= chain[i];
        DesBlock(s, false, false, blk, out);
      }
      Wipe(&s, sizeof s);
    } else {
      FealSchedule s;
      FealKeySchedule(key, &s);
      if (decipher) {
        FealBlock(s, 16, true, blk, out);
      } else {
        for (int i = 0; i < 8; ++i) blk[i] ^= chain[i];
        FealBlock(s, 16, false, blk, out);
      }
      Wipe(&s, sizeof s);
    }
    if (decipher) {
      for (int i = 0; i < 8; ++i) out[i] ^= chain[i];
      std::memcpy(chain, blk, 8);
    } else {
      std::memcpy(chain, out, 8);
    }
    std::memcpy(blk, out, 8);
    RotateKeyRight(key);
  }
  Wipe(key, sizeof key);
}

void RotateBuffer(Bytes& buf, int r, bool left) {
  size_t n = buf.size();
  if (n == 0) return;
  Bytes in = buf;
  for (size_t i = 0; i < n; ++i) {
    if (left) {
      buf[i] = static_cast<uint8_t>(in[i] << r | in[(i + n - 1) % n] >> (8 - r));
    } else {
      buf[i] = static_cast<uint8_t>(in[i] >> r | in[(i + 1) % n] << (8 - r));
    }
  }
}

// The key of the i-th layer of the list: a slice for codes 2 and 4 (advancing s), column sums
// for 64 and 128; DES-table keys get their parity bits.
void LayerKey(const Context& ctx, int layer, uint8_t out[8]) {
  uint16_t code = ctx.methods[layer];
  if (code == kLayerFeal || code == kLayerDes) {
    int s = 0;
    for (int i = 0; i < layer; ++i) {
      if (ctx.methods[i] == kLayerFeal || ctx.methods[i] == kLayerDes) ++s;
    }
    std::memcpy(out, ctx.key + 8 * (s % 8), 8);
  } else {
    for (int j = 0; j < 8; ++j) {
      unsigned sum = 0;
      for (int k = j; k < kMaxKey; k += 8) sum += ctx.key[k];
      out[j] = static_cast<uint8_t>(sum);
    }
  }
  if (code == kLayerDes || code == kLayerDesColumns) {
    for (int j = 0; j < 8; ++j) out[j] = WithParity(out[j], ctx.parity);
  }
}

void ApplyLayer(const Context& ctx, int layer, bool decipher, Bytes& buf) {
  uint16_t code = ctx.methods[layer];
  const uint8_t* k = ctx.key;
  switch (code) {
    case kLayerAdd:
      for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>(decipher ? buf[i] - k[i % 64] : buf[i] + k[i % 64]);
      return;
    case kLayerXor:
      for (size_t i = 0; i < buf.size(); ++i) buf[i] ^= k[i % 64];
      return;
    case kLayerMap:
      for (size_t i = 0; i < buf.size(); ++i) {
        if (k[i % 64] & 1) {
          buf[i] = static_cast<uint8_t>(decipher ? buf[i] - 0x33 : buf[i] + 0x33);
        } else {
          buf[i] = static_cast<uint8_t>(~buf[i]);
        }
      }
      return;
    case kLayerRotate: {
      unsigned sum = 0;
      for (int i = 0; i < kMaxKey; ++i) sum += k[i];
      RotateBuffer(buf, sum % 2 == 0 ? 1 : 2, decipher);
      return;
    }
    default: {
      uint8_t key[8];
      LayerKey(ctx, layer, key);
      if (!decipher) buf.resize((buf.size() + 7) / 8 * 8, 0);
      BlockLayer(code == kLayerDes || code == kLayerDesColumns, key, decipher, buf);
      Wipe(key, sizeof key);
    }
  }
}

// Deciphering refuses a block layer fed a length that is not a multiple of 8.
bool Cascade(const Context& ctx, bool decipher, Bytes& buf) {
  if (decipher) {
    for (int i = ctx.count - 1; i >= 0; --i) {
      if (IsBlock(ctx.methods[i]) && buf.size() % 8 != 0) return false;
      ApplyLayer(ctx, i, true, buf);
    }
  } else {
    for (int i = 0; i < ctx.count; ++i) ApplyLayer(ctx, i, false, buf);
  }
  return true;
}

bool HeaderContext(Context* ctx) {
  return BuildContext(0, 11, kHeaderMethods, kParityOdd, material::kHeaderKey, kMaxKey, ctx);
}

uint8_t Checksum(const Bytes& env) {
  unsigned sum = 0;
  for (size_t i = 1; i < env.size(); ++i) sum += env[i];
  return static_cast<uint8_t>(sum);
}

// "%10lu" with its zero: ten characters, blanks then at least one digit.
bool ParseLengthText(const uint8_t* t, uint64_t* value) {
  int i = 0;
  while (i < 10 && t[i] == ' ') ++i;
  if (i == 10) return false;
  uint64_t v = 0;
  for (; i < 10; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + static_cast<uint64_t>(t[i] - '0');
  }
  if (t[10] != 0) return false;
  *value = v;
  return true;
}

int Seal(int count, const uint16_t* methods, int parity, const uint8_t* key, int keyLength, const uint8_t* input,
         uint32_t inputLength, uint8_t* output, uint32_t* outLength) {
  if (!ValidMethods(count, methods) || !outLength || (!input && inputLength > 0)) return 0;
  uint64_t sealed = kEnvelopeSize + CascadeLength(count, methods, inputLength);
  if (sealed > UINT32_MAX) return 0;
  if (*outLength < sealed || !output) {
    *outLength = static_cast<uint32_t>(sealed);
    return 0;
  }
  uint8_t salt;
  Context ctx, header;
  if (!RandomBytes(&salt, 1) || !BuildContext(salt, count, methods, parity, key, keyLength, &ctx) ||
      !HeaderContext(&header)) {
    return 0;
  }
  Bytes env(sealed);
  Wiped guard{env};
  if (!RandomBytes(env.data(), env.size())) return 0;
  env[2] = salt;
  env[3] = env[4] = 0;
  char text[16];
  std::snprintf(text, sizeof text, "%10lu", static_cast<unsigned long>(inputLength));
  std::memcpy(&env[5], text, 10);
  env[15] = 0;
  if (inputLength > 0) std::memcpy(&env[24], input, inputLength);
  env[0] = Checksum(env);

  Bytes head(env.begin(), env.begin() + 16), body(env.begin() + 16, env.end());
  Wiped g1{head}, g2{body};
  Cascade(header, false, head);
  Cascade(ctx, false, body);
  if (head.size() + body.size() != sealed) return 0;
  std::memcpy(output, head.data(), 16);
  std::memcpy(output + 16, body.data(), body.size());
  *outLength = static_cast<uint32_t>(sealed);
  Wipe(&ctx, sizeof ctx);
  return 1;
}

int Open(int count, const uint16_t* methods, int parity, const uint8_t* key, int keyLength, const uint8_t* input,
         uint32_t inputLength, uint8_t* output, uint32_t* outLength) {
  if (!ValidMethods(count, methods) || !outLength || !input || inputLength < kEnvelopeSize) return 0;
  Context header, ctx;
  if (!HeaderContext(&header)) return 0;
  Bytes head(input, input + 16);
  Wiped g1{head};
  Cascade(header, true, head);
  uint64_t length;
  if (head[3] != 0 || head[4] != 0 || !ParseLengthText(&head[5], &length)) return 0;
  // The stated length must account for the buffer, so a damaged header cannot make the copy
  // run past the data. Readers may hand over blobs zero-filled to a larger size: a tail of
  // zeros is ignored, anything else refused.
  uint64_t sealed = kEnvelopeSize + CascadeLength(count, methods, length);
  if (sealed > inputLength) return 0;
  for (uint64_t i = sealed; i < inputLength; ++i) {
    if (input[i] != 0) return 0;
  }
  inputLength = static_cast<uint32_t>(sealed);
  if (*outLength < length || (!output && length > 0)) return 0;
  if (!BuildContext(head[2], count, methods, parity, key, keyLength, &ctx)) return 0;
  Bytes body(input + 16, input + inputLength);
  Wiped g2{body};
  bool ok = Cascade(ctx, true, body);
  Wipe(&ctx, sizeof ctx);
  if (!ok) return 0;
  Bytes env(head);
  Wiped g3{env};
  env.insert(env.end(), body.begin(), body.end());
  if (Checksum(env) != env[0]) return 0;
  if (length > 0) std::memcpy(output, &env[24], length);
  *outLength = static_cast<uint32_t>(length);
  return 1;
}

bool SealFixed(const uint16_t* methods, const uint8_t* key, const uint8_t* plain, uint32_t plainLength,
               uint8_t* out, uint32_t sealedLength) {
  uint32_t n = sealedLength;
  return Seal(2, methods, kParityOdd, key, kMaxKey, plain, plainLength, out, &n) && n == sealedLength;
}

bool OpenFixed(const uint16_t* methods, const uint8_t* key, const uint8_t* sealed, uint32_t sealedLength,
               uint8_t* plain, uint32_t plainLength) {
  uint32_t n = plainLength;
  return Open(2, methods, kParityOdd, key, kMaxKey, sealed, sealedLength, plain, &n) && n == plainLength;
}

// A deciphered text buffer must hold its zero; what comes after it is padding.
bool OpenText(const uint16_t* methods, const uint8_t* key, const uint8_t* sealed, uint32_t sealedLength,
              uint32_t plainLength, char* out) {
  uint8_t buf[kUserPlain];
  bool ok = OpenFixed(methods, key, sealed, sealedLength, buf, plainLength) &&
            std::memchr(buf, 0, plainLength) != nullptr;
  if (ok) std::memcpy(out, buf, std::strlen(reinterpret_cast<char*>(buf)) + 1);
  Wipe(buf, sizeof buf);
  return ok;
}

bool OpenNumber(const uint8_t* sealed, uint32_t* number) {
  uint8_t text[kNumberPlain];
  uint64_t v;
  if (!OpenFixed(kNumberMethods, material::kNumberKey, sealed, kSealedNumber, text, kNumberPlain) ||
      !ParseLengthText(text, &v) || v > UINT32_MAX) {
    return false;
  }
  *number = static_cast<uint32_t>(v);
  return true;
}

std::atomic<uint32_t> g_random_state{1};

}  // namespace

uint32_t CryptSealedSize(int layerCount, const uint16_t* methods, uint32_t inputLength) {
  if (!ValidMethods(layerCount, methods)) return 0;
  uint64_t n = kEnvelopeSize + CascadeLength(layerCount, methods, inputLength);
  return n > UINT32_MAX ? 0 : static_cast<uint32_t>(n);
}

int CryptProcessBuffer(int mode, int layerCount, const uint16_t* methods, int parity, const uint8_t* key,
                       int keyLength, const uint8_t* input, uint32_t inputLength, uint8_t* output,
                       uint32_t* outLength) {
  if (mode == 0) return Seal(layerCount, methods, parity, key, keyLength, input, inputLength, output, outLength);
  if (mode == 1) return Open(layerCount, methods, parity, key, keyLength, input, inputLength, output, outLength);
  return 0;
}

uint32_t CryptSeedRandom(uint32_t seed) {
  if (seed == 0) seed = static_cast<uint32_t>(std::time(nullptr));
  g_random_state.store(seed);
  return seed;
}

int CryptProcessWithKeyString(int mode, const char* keyString, const uint8_t* input, uint32_t inputLength,
                              uint8_t* output, uint32_t* outLength) {
  if (!keyString) return 0;
  size_t n = std::strlen(keyString);
  if (n > 8) return 0;
  return CryptProcessBuffer(mode, 11, kKeyStringMethods, kParityOdd, reinterpret_cast<const uint8_t*>(keyString),
                            static_cast<int>(n + 1), input, inputLength, output, outLength);
}

int CryptKeyStringSealedSize(uint32_t inputLength, uint32_t* size) {
  if (!size) return 0;
  uint32_t n = CryptSealedSize(11, kKeyStringMethods, inputLength);
  if (n == 0) return 0;
  *size = n;
  return 1;
}

int SealCredentialPair(const char* user, const char* password, uint32_t number, uint8_t* userBlob,
                       uint8_t* passwordBlob) {
  if (!user || !password || !userBlob || !passwordBlob) return 0;
  size_t un = std::strlen(user), pn = std::strlen(password);
  if (un > kMaxUserName || pn > kMaxPassword) return 0;
  uint8_t name[kUserPlain], pass[kPasswordPlain];
  char text[16];
  uint8_t sealedName[kSealedUser], sealedPass[kSealedPassword], sealedNumber[kSealedNumber];
  bool ok = RandomBytes(name, sizeof name) && RandomBytes(pass, sizeof pass);
  if (ok) {
    std::memcpy(name, user, un + 1);
    std::memcpy(pass, password, pn + 1);
    std::snprintf(text, sizeof text, "%10lu", static_cast<unsigned long>(number));
    ok = SealFixed(kUserMethods, material::kUserKey, name, kUserPlain, sealedName, kSealedUser) &&
         SealFixed(kPasswordMethods, material::kPasswordKey, pass, kPasswordPlain, sealedPass, kSealedPassword) &&
         SealFixed(kNumberMethods, material::kNumberKey, reinterpret_cast<uint8_t*>(text), kNumberPlain,
                   sealedNumber, kSealedNumber);
  }
  if (ok) {
    std::memcpy(userBlob, sealedName, kSealedUser);
    std::memcpy(userBlob + kSealedUser, sealedNumber, kSealedNumber);
    std::memcpy(passwordBlob, sealedPass, kSealedPassword);
    std::memcpy(passwordBlob + kSealedPassword, sealedNumber, kSealedNumber);
  }
  Wipe(name, sizeof name);
  Wipe(pass, sizeof pass);
  return ok ? 1 : 0;
}

namespace {

// One blob: the sealed text, then the sealed binding number.
int OpenOne(const uint16_t* methods, const uint8_t* key, const uint8_t* blob, uint32_t sealedLength,
            uint32_t plainLength, char* text, uint32_t* number) {
  if (!blob || !text || !number) return 0;
  char buf[kUserPlain];
  uint32_t n;
  bool ok = OpenText(methods, key, blob, sealedLength, plainLength, buf) && OpenNumber(blob + sealedLength, &n);
  if (ok) {
    std::memcpy(text, buf, std::strlen(buf) + 1);
    *number = n;
  }
  Wipe(buf, sizeof buf);
  return ok ? 1 : 0;
}

}  // namespace

int OpenCredentialFirst(const uint8_t* userBlob, char* user, uint32_t* number) {
  return OpenOne(kUserMethods, material::kUserKey, userBlob, kSealedUser, kUserPlain, user, number);
}

int OpenCredentialSecond(const uint8_t* passwordBlob, char* password, uint32_t* number) {
  return OpenOne(kPasswordMethods, material::kPasswordKey, passwordBlob, kSealedPassword, kPasswordPlain, password,
                 number);
}

int OpenCredentialPair(const uint8_t* userBlob, const uint8_t* passwordBlob, char* user, char* password,
                       uint32_t* number) {
  if (!user || !password || !number) return 0;
  char name[kUserPlain], pass[kPasswordPlain];
  uint32_t n1, n2;
  bool ok = OpenCredentialFirst(userBlob, name, &n1) && OpenCredentialSecond(passwordBlob, pass, &n2) && n1 == n2;
  if (ok) {
    std::memcpy(user, name, std::strlen(name) + 1);
    std::memcpy(password, pass, std::strlen(pass) + 1);
    *number = n1;
  }
  Wipe(name, sizeof name);
  Wipe(pass, sizeof pass);
  return ok ? 1 : 0;
}

}  // namespace credcipher
