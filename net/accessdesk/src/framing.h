// How an HTTP response frames its body: the chunked coding taken apart as it arrives, and the
// state one load keeps about its response (header scan, length, deadlines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "accessdesk/accessdesk.h"

namespace accessdesk::framing {

// The chunked transfer coding, fed in any pieces: the payload comes out, the sizes, extensions
// and trailer lines are dropped. A size line or trailer line longer than kLineLimit, or a size
// that is no hexadecimal number, is bad.
class ChunkDecoder {
 public:
  enum Result { kMore, kDone, kBad };
  static constexpr size_t kLineLimit = 4096;
  // Appends the payload of data to out. kDone once the last chunk and the trailer have come
  // (*used then tells how many bytes of data belonged to the body); kBad stops for good.
  Result Feed(const char* data, size_t n, std::string* out, size_t* used);
  bool Done() const { return state_ == kEnd; }

 private:
  enum State { kSize, kExtension, kSizeLf, kData, kDataCr, kDataLf, kTrailer, kTrailerLf, kEnd, kFailed };
  State state_ = kSize;
  uint64_t left_ = 0;
  int digits_ = 0;
  size_t line_ = 0;
};

// A Content-Length value: decimal digits only (blanks around them), below 2^31.
bool ParseContentLength(const char* text, int64_t* length);

// Whether a host (a name, a dotted IPv4 address or a bracketed IPv6 one) is a loopback,
// private, link-local or otherwise local address; names are resolved.
bool IsPrivateHost(const std::string& host);

// The host and port part of a URL without user information, lower-cased ("h:80").
std::string ServerOf(const char* url);

// The request target as it goes on the wire: bytes that may not stand in a request line
// (blanks, controls, DEL, bytes of double-byte characters) percent-encoded.
std::string WireTarget(const std::string& target);

// What one load of an access knows about its response beyond the access object's slots.
struct LoadFraming {
  bool http = false;           // the HTTP loader's road: the answer must be an HTTP response
  size_t headerScanned = 0;    // bytes of the receive buffer searched for the header's end
  int64_t length = -1;         // Content-Length; -1 when the server did not say
  int64_t body = 0;            // body bytes taken so far
  bool chunked = false;
  ChunkDecoder chunks;
  bool complete = false;       // the framing says the body is whole: no more reading
  bool failAtEnd = false;      // what came is delivered, then the load ends with its error
  DWORD requested = 0;         // tick of the request (deadline of the header)
  bool bodyWindow = false;     // the rate floor of the body: bytes since the window's start
  DWORD windowStart = 0;
  int64_t windowBytes = 0;
};

}  // namespace accessdesk::framing
