// The digest routines of the mail library and their front, CMessageDigest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mfc/afxwin.h"

namespace pel::mailwire {
// One implementation each; every later user of a digest in the library calls these.
// MD2 (RFC 1319) and MD5 (RFC 1321): 16 bytes to out, *length 16 when given; 0.
int DigestMD2(uint8_t* out, int* length, const void* data, size_t size);
int DigestMD5(uint8_t* out, int* length, const void* data, size_t size);

// SHA as first published (FIPS 180: the message schedule without the one-bit rotation) and
// SHA-1 (FIPS 180-1), piecewise: ShaInit, then any number of updates, then the final of the
// same algorithm.
struct ShaContext {
  uint32_t state[5];
  uint32_t bitsLow, bitsHigh;  // the message length in bits
  uint32_t block[16];          // filled big-endian
  uint32_t waiting;            // bytes in the block
};
void ShaInit(ShaContext* context);
void ShaUpdate(ShaContext* context, const void* data, size_t size);
void ShaFinal(uint8_t digest[20], ShaContext* context);
void Sha1Update(ShaContext* context, const void* data, size_t size);
void Sha1Final(uint8_t digest[20], ShaContext* context);
// One call over a buffer: 20 bytes to digest, or to the library's static buffer when it is
// null (shared: not for concurrent callers); gives the buffer written.
uint8_t* ShaDigest(const void* data, size_t size, uint8_t* digest);
uint8_t* Sha1Digest(const void* data, size_t size, uint8_t* digest);
// The front's form: 20 bytes to out, *length 20 when given; 0.
int ShaDigestForFront(uint8_t* out, int* length, const void* data, size_t size);
int Sha1DigestForFront(uint8_t* out, int* length, const void* data, size_t size);
}  // namespace pel::mailwire

class CMessageDigest : public CWnd {
 public:
  enum Kind { kMD2 = 4, kMD5 = 5, kSHA1 = 28, kSHA = 2700 };
  // The first construction makes the process-wide lock that serializes all digest work.
  CMessageDigest();
  ~CMessageDigest() override;

  // 0 and the digest in out (at least 20 bytes) with its length; -1 for an unknown kind.
  int Digest(int kind, unsigned char* out, int& length, const unsigned char* data, int dataLength);
  BOOL MD2(const CString& data, CString& digest);
  BOOL MD2String(const CString& data, CString& hex);
  BOOL MD5(const CString& data, CString& digest);
  BOOL MD5String(const CString& data, CString& hex);
  BOOL SHA1(const CString& data, CString& digest);
  BOOL SHA1String(const CString& data, CString& hex);
  BOOL SHA(const CString& data, CString& digest);
  BOOL SHAString(const CString& data, CString& hex);
  BOOL ToHex(const CString& bytes, CString& hex);
  CString ToHexString(const CString& bytes);
  // The APOP digest: the greeting's stamp "<...>" followed by the password, in hexadecimal.
  BOOL DigestString(const CString& greeting, const CString& password, CString& hex);

  static const AFX_MSGMAP* MessageMap() { return GetThisMessageMap(); }

 private:
  BOOL Raw(int kind, const CString& data, CString& digest);
  BOOL Hex(int kind, const CString& data, CString& hex);
  DECLARE_MESSAGE_MAP()
};

// The MD5 digest of text in hexadecimal (lock names, message ids).
CString Md5Hex(const CString& text);
