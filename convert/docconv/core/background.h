// The page background of a word-processor output: a colour, a gradient record or a picture,
// written as the "HtmlAdditionalData" stream.
#pragma once

#include <cstdint>
#include <string>

#include "vessel/vessel.h"

namespace docconv {

class CBackgroundInfo {
 public:
  CBackgroundInfo() = default;
  CBackgroundInfo(const CBackgroundInfo&) = delete;
  CBackgroundInfo& operator=(const CBackgroundInfo&) = delete;
  ~CBackgroundInfo() { Free(); }

  // 0 none, 1 colour, 2 gradient, 3 picture; other values are ignored.
  void SetKind(uint32_t kind) {
    if (kind <= 3) kind_ = kind;
  }
  void SetColour(int32_t colour) { colour_ = colour; }
  // An empty name leaves no name.
  void SetName(const char16_t* name);
  void SetPicture(const void* bytes, uint32_t n) { picture_.assign(static_cast<const char*>(bytes), n); }
  void SetGradient(const void* bytes, uint32_t n) { gradient_.assign(static_cast<const char*>(bytes), n); }
  // Nothing for kind 0.
  int32_t Write(VesselHandle output);
  void Free() {
    name_.clear();
    picture_.clear();
    gradient_.clear();
  }

 private:
  uint32_t kind_ = 0;
  int32_t colour_ = -1;
  std::u16string name_;
  std::string picture_, gradient_;
};

// A bitmap file of a packed DIB: the 14-byte file header in front (none when the bytes already
// start with "BM"); false for bytes too short for a DIB header.
bool DibToBitmapFile(std::string* bytes);
// The name with its extension replaced (or appended) after the last path element.
void ReplaceNameExtension(char16_t* name, size_t size, const char16_t* extension);

}  // namespace docconv
