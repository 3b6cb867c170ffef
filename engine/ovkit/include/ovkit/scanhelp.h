// Helpers of the scanners: quoted texts and escapes, the null output stream, and the string
// scrambler that gives each store its key.
#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>

#include "ovkit/api.h"
#include "ovkit/creationstamp.h"

namespace orvane {

class Scanner;
class GrowBuffer;

// On entry the buffer's first byte is the opening delimiter and the scanner stands on the
// first character after it. 1 when the text was closed.
ORV_API int ScanQuoted(Scanner& scanner, GrowBuffer& token, int32_t* length, char escape);
void DecodeEscape(Scanner& scanner, GrowBuffer& token);

class NullStreamBuf : public std::streambuf {
 public:
  NullStreamBuf() { setp(area_, area_ + sizeof area_); }

 protected:
  int_type overflow(int_type) override { return 0; }
  int_type underflow() override { return traits_type::eof(); }
  int sync() override { return 0; }

 private:
  char area_[80];
};

// An output stream that drops everything written to it.
ORV_API std::ostream& NullOutputStream();

class ORV_API StringScrambler {
 public:
  explicit StringScrambler(const CreationStamp& stamp);
  virtual ~StringScrambler() = default;
  unsigned char KeyByte(int32_t i) const { return key[i & 15]; }

  unsigned char key[16];  // four 32-bit words, most significant byte first
};

}  // namespace orvane
