// MD2 (RFC 1319), MD5 (RFC 1321), SHA-1 (FIPS 180-1) and the first SHA (FIPS 180), and the
// front that the POP3 login and the lock names use.
#include "mailwire/digest.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace pel::mailwire {
namespace {

// RFC 1319's permutation of 0..255 built from the digits of pi.
constexpr uint8_t kPiSubst[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,   243, 192, 199,
    115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212, 224, 22,  103, 66,  111, 24,
    138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160, 251, 245, 142, 187, 47,  238, 122, 169, 104,
    121, 145, 21,  178, 7,   63,  148, 194, 16,  137, 11,  34,  95,  33,  128, 127, 93,  154, 90,  144, 50,  39,
    53,  62,  204, 231, 191, 247, 151, 3,   255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,
    170, 198, 79,  184, 56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241, 69,  157, 112, 89,
    100, 113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,   27,  96,  37,  173, 174, 176, 185, 246, 28,  70,
    97,  105, 52,  64,  126, 15,  85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249, 206, 186, 197, 234, 38,
    44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129, 77,  82,  106, 220, 55,  200, 108, 193,
    171, 250, 36,  225, 123, 8,   12,  189, 177, 74,  120, 136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254,
    59,  0,   29,  57,  242, 239, 183, 14,  102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,  49,  68,
    80,  180, 143, 237, 31,  26,  219, 153, 141, 51,  159, 17,  131, 20};

// x holds the running digest in bytes 0 to 15, the block in 16 to 31 and their XOR in 32 to 47. x,
// checksum and last carry over from block to block, so one message must keep the same three and
// feed its blocks in order.
void Md2Block(uint8_t x[48], uint8_t checksum[16], uint8_t& last, const uint8_t* block) {
  for (int j = 0; j < 16; ++j) {
    x[16 + j] = block[j];
    x[32 + j] = static_cast<uint8_t>(x[16 + j] ^ x[j]);
    checksum[j] ^= kPiSubst[block[j] ^ last];
    last = checksum[j];
  }
  // t starts at 0 for each block and then runs through all 18 passes; adding the round number
  // wraps at 256, so 250 + 10 gives 4.
  uint8_t t = 0;
  for (int round = 0; round < 18; ++round) {
    for (int k = 0; k < 48; ++k) t = x[k] ^= kPiSubst[t];
    t = static_cast<uint8_t>(t + round);
  }
}

// n must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined. The callers pass
// 1, 5, 30 and the MD5 shifts from 4 to 23.
inline uint32_t Rol(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

// The 64-byte block padding shared by MD5 and SHA: 0x80, zeros, the bit length (little-endian
// for MD5, big-endian for SHA) in the last eight bytes.
template <class Block>
void Pad64(const uint8_t* p, size_t length, bool bigEndian, Block block) {
  // Whole blocks are read in place and only the remainder is copied: 130 bytes give two direct
  // blocks and a rest of 2.
  size_t whole = length / 64 * 64;
  for (size_t i = 0; i < whole; i += 64) block(p + i);
  uint8_t tail[128] = {};
  size_t rest = length - whole;
  // The test keeps memcpy from being given a null pointer when the data is empty.
  if (rest) std::memcpy(tail, p + whole, rest);
  tail[rest] = 0x80;
  // The 0x80 and the eight length bytes need nine bytes: a rest of 55 fits in one block, 56 needs
  // a second.
  size_t tailLength = rest < 56 ? 64 : 128;
  uint64_t bits = static_cast<uint64_t>(length) * 8;
  for (int i = 0; i < 8; ++i)
    tail[tailLength - 8 + i] = static_cast<uint8_t>(bigEndian ? bits >> (56 - 8 * i) : bits >> (8 * i));
  for (size_t i = 0; i < tailLength; i += 64) block(tail + i);
}

// One 64-byte block into the chaining values; `rotate` is SHA-1's one-bit rotation.
void ShaTransform(uint32_t h[5], const uint32_t block[16], bool rotate) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = block[i];
  for (int i = 16; i < 80; ++i) {
    uint32_t v = w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16];
    // This rotation is the whole difference between the two SHA versions; the rest of the code is
    // shared.
    w[i] = rotate ? Rol(v, 1) : v;
  }
  uint32_t a = h[0], bb = h[1], c = h[2], d = h[3], e = h[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (bb & c) | (~bb & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = bb ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (bb & c) | (bb & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = bb ^ c ^ d;
      k = 0xCA62C1D6;
    }
    // All sums wrap at 32 bits. t is taken from the old five values before they move down one
    // place.
    uint32_t t = Rol(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = Rol(bb, 30);
    bb = a;
    a = t;
  }
  h[0] += a;
  h[1] += bb;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

// Packs bytes into words from the top: with waiting at 5 the byte goes into word 1, shifted by 16.
// The 64th byte runs the transform and sets waiting back to 0, so it stays below 64 between calls.
void PutByte(ShaContext* c, uint8_t byte, bool rotate) {
  uint32_t& word = c->block[c->waiting / 4];
  if (c->waiting % 4 == 0) word = 0;
  word |= uint32_t{byte} << (24 - 8 * (c->waiting % 4));
  if (++c->waiting == 64) {
    ShaTransform(c->state, c->block, rotate);
    c->waiting = 0;
  }
}

// The bit count is kept in two 32-bit halves and joined so that it carries between them: low
// 0xFFFFFFF8 plus one byte gives low 0 and adds 1 to high.
void Update(ShaContext* c, const void* data, size_t size, bool rotate) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint64_t bits = (uint64_t{c->bitsHigh} << 32 | c->bitsLow) + static_cast<uint64_t>(size) * 8;
  c->bitsLow = static_cast<uint32_t>(bits);
  c->bitsHigh = static_cast<uint32_t>(bits >> 32);
  for (size_t i = 0; i < size; ++i) PutByte(c, p[i], rotate);
}

// The padding goes through PutByte, which does not touch the bit count. With 60 bytes waiting,
// 0x80 and three zeros fill that block, then 56 zeros and the eight length bytes make another.
void Final(uint8_t digest[20], ShaContext* c, bool rotate) {
  uint32_t low = c->bitsLow, high = c->bitsHigh;
  PutByte(c, 0x80, rotate);
  while (c->waiting != 56) PutByte(c, 0, rotate);
  for (int i = 0; i < 4; ++i) PutByte(c, static_cast<uint8_t>(high >> (24 - 8 * i)), rotate);
  for (int i = 0; i < 4; ++i) PutByte(c, static_cast<uint8_t>(low >> (24 - 8 * i)), rotate);
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(c->state[i / 4] >> (24 - 8 * (i % 4)));
  // Wipes the message remains and the state; ShaInit must run before the context is used again.
  std::memset(c, 0, sizeof *c);
}

// Shared by the calls that pass no digest buffer: the next such call overwrites the result, so
// copy it before then.
uint8_t g_shaResult[20];

uint8_t* OneCall(const void* data, size_t size, uint8_t* digest, bool rotate) {
  ShaContext c;
  ShaInit(&c);
  Update(&c, data, size, rotate);
  uint8_t* out = digest ? digest : g_shaResult;
  Final(out, &c, rotate);
  return out;
}

}  // namespace

void ShaInit(ShaContext* c) {
  std::memset(c, 0, sizeof *c);
  const uint32_t initial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::memcpy(c->state, initial, sizeof initial);
}
// Update and Final must come from the same pair. The context does not record which version it
// serves, and mixing them yields neither digest.
void ShaUpdate(ShaContext* c, const void* data, size_t size) { Update(c, data, size, false); }
void ShaFinal(uint8_t digest[20], ShaContext* c) { Final(digest, c, false); }
void Sha1Update(ShaContext* c, const void* data, size_t size) { Update(c, data, size, true); }
void Sha1Final(uint8_t digest[20], ShaContext* c) { Final(digest, c, true); }
uint8_t* ShaDigest(const void* data, size_t size, uint8_t* digest) { return OneCall(data, size, digest, false); }
uint8_t* Sha1Digest(const void* data, size_t size, uint8_t* digest) { return OneCall(data, size, digest, true); }

int ShaDigestForFront(uint8_t* out, int* length, const void* data, size_t size) {
  ShaDigest(data, size, out);
  if (length) *length = 20;
  return 0;
}

int Sha1DigestForFront(uint8_t* out, int* length, const void* data, size_t size) {
  Sha1Digest(data, size, out);
  if (length) *length = 20;
  return 0;
}

namespace {

// Padding is always added, 1 to 16 bytes that each hold their own count: a rest of 3 gets thirteen
// bytes of 13, and a length of 16 gets a full block of 16s. The checksum goes in as one more
// block, and the digest is the front of x.
void MD2Digest(const void* data, size_t length, uint8_t out[16]) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint8_t x[48] = {}, checksum[16] = {}, last = 0;
  size_t whole = length / 16 * 16;
  for (size_t i = 0; i < whole; i += 16) Md2Block(x, checksum, last, p + i);
  uint8_t pad[16];
  size_t rest = length - whole;
  if (rest) std::memcpy(pad, p + whole, rest);
  std::memset(pad + rest, static_cast<int>(16 - rest), 16 - rest);
  Md2Block(x, checksum, last, pad);
  uint8_t sum[16];
  std::memcpy(sum, checksum, 16);
  Md2Block(x, checksum, last, sum);
  std::memcpy(out, x, 16);
}

void MD5Digest(const void* data, size_t length, uint8_t out[16]) {
  static constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                     5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                     4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                     6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  static constexpr uint32_t kSine[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  Pad64(static_cast<const uint8_t*>(data), length, false, [&](const uint8_t* b) {
    uint32_t m[16];
    // Builds words from single bytes, so neither host byte order nor alignment matters: 01 02 03
    // 04 becomes 0x04030201.
    for (int i = 0; i < 16; ++i)
      m[i] = uint32_t{b[4 * i]} | uint32_t{b[4 * i + 1]} << 8 | uint32_t{b[4 * i + 2]} << 16 |
             uint32_t{b[4 * i + 3]} << 24;
    uint32_t a = h[0], bb = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      // Each round of 16 has its own mixing function and visits the message words in its own
      // order: step 16 takes word 1, step 32 word 5 and step 48 word 0.
      if (i < 16) {
        f = (bb & c) | (~bb & d);
        g = i;
      } else if (i < 32) {
        f = (d & bb) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = bb ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (bb | ~d);
        g = (7 * i) % 16;
      }
      uint32_t t = d;
      d = c;
      c = bb;
      // Uses the old a and bb, so a is replaced only afterwards; t has kept the old d for that.
      bb = bb + Rol(a + f + kSine[i] + m[g], kShift[i]);
      a = t;
    }
    h[0] += a;
    h[1] += bb;
    h[2] += c;
    h[3] += d;
  });
  for (int i = 0; i < 16; ++i) out[i] = static_cast<uint8_t>(h[i / 4] >> (8 * (i % 4)));
}


}  // namespace

int DigestMD2(uint8_t* out, int* length, const void* data, size_t size) {
  MD2Digest(data, size, out);
  if (length) *length = 16;
  return 0;
}

int DigestMD5(uint8_t* out, int* length, const void* data, size_t size) {
  MD5Digest(data, size, out);
  if (length) *length = 16;
  return 0;
}

}  // namespace pel::mailwire

namespace {
std::mutex& DigestLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

// The class's map holds no entries of its own.
const AFX_MSGMAP* CMessageDigest::GetMessageMap() const { return GetThisMessageMap(); }
const AFX_MSGMAP* CMessageDigest::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {&CWnd::GetThisMessageMap, &entries[0]};
  return &map;
}

// Touching the lock here makes sure it is built before a digest object is complete, so a static
// digest object is destroyed before the lock.
CMessageDigest::CMessageDigest() { DigestLock(); }
CMessageDigest::~CMessageDigest() = default;

// A negative length counts as empty data. An unknown kind returns -1 and leaves out and length as
// they were.
int CMessageDigest::Digest(int kind, unsigned char* out, int& length, const unsigned char* data, int dataLength) {
  size_t n = dataLength > 0 ? static_cast<size_t>(dataLength) : 0;
  using namespace pel::mailwire;
  switch (kind) {
    case kMD2: return DigestMD2(out, &length, data, n);
    case kMD5: return DigestMD5(out, &length, data, n);
    case kSHA1: return Sha1DigestForFront(out, &length, data, n);
    case kSHA: return ShaDigestForFront(out, &length, data, n);
    default: return -1;
  }
}

// The 64-byte buffer covers the longest digest here, 20 bytes. On failure digest keeps its old
// value. The result is binary and may hold zero bytes, so the string is built from pointer and
// length.
BOOL CMessageDigest::Raw(int kind, const CString& data, CString& digest) {
  unsigned char out[64];
  int length = 0;
  int result;
  {
    std::lock_guard<std::mutex> hold(DigestLock());
    result = Digest(kind, out, length, reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(data)),
                    data.GetLength());
  }
  if (result != 0) return FALSE;
  digest = CString(std::string_view(reinterpret_cast<const char*>(out), static_cast<size_t>(length)));
  return TRUE;
}

BOOL CMessageDigest::Hex(int kind, const CString& data, CString& hex) {
  CString raw;
  if (!Raw(kind, data, raw)) return FALSE;
  return ToHex(raw, hex);
}

BOOL CMessageDigest::MD2(const CString& data, CString& digest) { return Raw(kMD2, data, digest); }
BOOL CMessageDigest::MD2String(const CString& data, CString& hex) { return Hex(kMD2, data, hex); }
BOOL CMessageDigest::MD5(const CString& data, CString& digest) { return Raw(kMD5, data, digest); }
BOOL CMessageDigest::MD5String(const CString& data, CString& hex) { return Hex(kMD5, data, hex); }
BOOL CMessageDigest::SHA1(const CString& data, CString& digest) { return Raw(kSHA1, data, digest); }
BOOL CMessageDigest::SHA1String(const CString& data, CString& hex) { return Hex(kSHA1, data, hex); }
BOOL CMessageDigest::SHA(const CString& data, CString& digest) { return Raw(kSHA, data, digest); }
BOOL CMessageDigest::SHAString(const CString& data, CString& hex) { return Hex(kSHA, data, hex); }

BOOL CMessageDigest::ToHex(const CString& bytes, CString& hex) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(static_cast<size_t>(bytes.GetLength()) * 2);
  // c must be unsigned: a negative char would index outside kDigits. 0x4f becomes "4f".
  for (unsigned char c : bytes.str()) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  // Assigned after the loop, so hex may be the same string as bytes.
  hex = CString(std::string_view(text));
  return TRUE;
}

CString CMessageDigest::ToHexString(const CString& bytes) {
  CString hex;
  ToHex(bytes, hex);
  return hex;
}

// Cuts the stamp from the last < to the last > after it, brackets included, and appends the
// password before hashing: greeting "+OK hi <1.2>" with "abc" hashes "<1.2>abc". Without a < the
// stamp starts at the front of the greeting.
BOOL CMessageDigest::DigestString(const CString& greeting, const CString& password, CString& hex) {
  const std::string& g = greeting.str();
  size_t open = g.rfind('<');
  std::string stamp = open == std::string::npos ? g : g.substr(open);
  size_t close = stamp.rfind('>');
  if (close != std::string::npos) stamp.resize(close + 1);
  CString text(std::string_view{stamp});
  // Trimmed before the password is added, so the password keeps its own spaces.
  text.Trim();
  text += password;
  return MD5String(text, hex);
}

CString Md5Hex(const CString& text) {
  CMessageDigest digest;
  CString hex;
  digest.MD5String(text, hex);
  return hex;
}
