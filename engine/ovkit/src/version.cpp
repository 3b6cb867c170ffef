#include "ovkit/version.h"

#include <cstring>
#include <string>

#include "ovkit/exception.h"
#include "traced.h"

namespace orvane {

uint32_t Version::TagBits(const char* tag) {
  uint32_t bits = 0;
  for (int i = 0; i < 3; ++i) {
    unsigned char c = tag[i];
    bits |= static_cast<uint32_t>(c) << (24 - 8 * i);
    if (!c) break;
  }
  return bits;
}

uint32_t Version::MakeKey(const char* tag, int version) {
  return TagBits(tag) | (static_cast<uint32_t>(version) & 0xFFu);
}

bool Version::MatchesKey(uint32_t key, const char* tag) { return (key & 0xFFFFFF00u) == TagBits(tag); }

int Version::KeyVersion(uint32_t key) { return static_cast<int>(key & 0xFFu); }

int Version::CheckVersion(uint32_t key, const char* tag) {
  static const GoalLocation location{"ovkit", "Version", "CheckVersion", __FILE_NAME__, ORV_STR(__LINE__)};
  Goal0 goal(&location, Msg1083);
  if (!MatchesKey(key, tag)) ORV_RAISE(VersionMismatch);
  return KeyVersion(key);
}

namespace {

// "Nov 20 1998 13:08:20 Linux ovkit x86_64 (g++ 12.2.0, glibc 2.36)": the compiler's date
// pads a one-digit day with a second blank, which the banner does not keep.
std::string MakeBanner() {
  std::string date = __DATE__;
  if (date.size() > 4 && date[4] == ' ') date.erase(4, 1);
  std::string banner = date + " " + __TIME__ + " Linux ovkit ";
#if defined(__x86_64__)
  banner += "x86_64";
#elif defined(__aarch64__)
  banner += "aarch64";
#elif defined(__i386__)
  banner += "x86";
#else
  banner += "unknown";
#endif
  banner += " (g++ " __VERSION__;
#if defined(__GLIBC__)
  banner += ", glibc " + std::to_string(__GLIBC__) + "." + std::to_string(__GLIBC_MINOR__);
#endif
  banner += ")";
  return banner;
}

}  // namespace

const char* Version::BuildString() {
  static const std::string* banner = new std::string(MakeBanner());
  return banner->c_str();
}

}  // namespace orvane
