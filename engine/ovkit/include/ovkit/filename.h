// File names: splitting a name into directory, base and extension, and a fixed buffer that
// holds one full name.
#pragma once

#include <cstdint>

#include "ovkit/api.h"

namespace orvane {

class Path;

struct ORV_API FileNameParts {
  static void ParsePieces(const char* name, const char** directory, const char** base,
                          const char** extension, int32_t* length);
  static bool IsAbsoluteFileName(const char* name);
};

class ORV_API FileNameBuffer {
 public:
  static constexpr int32_t kCapacity = 1024;

  FileNameBuffer() { text[0] = '\0'; }
  void Set(const char* name, const char* extension);
  void SetExtension(const char* extension);
  char* Find(const Path& path, const char* name);
  char* Find(const Path& path, const char* name, const char* defaultExtension);

  int32_t length = 0;
  int32_t dirLength = 0;
  int32_t baseLength = 0;
  char text[kCapacity];
};

}  // namespace orvane
