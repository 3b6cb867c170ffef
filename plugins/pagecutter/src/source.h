// The input of one cut: a document read through vessel as Shift-JIS text, or a text in
// memory. Positions are byte offsets from the start of the text, so any earlier position can
// be restored and read again; a document is read through a 256-byte window.
#pragma once

#include <cstdint>
#include <string>

#include "vessel/vessel.h"

namespace pagecutter {

class CutSource {
 public:
  CutSource() = default;
  ~CutSource() { Close(); }
  CutSource(const CutSource&) = delete;
  CutSource& operator=(const CutSource&) = delete;

  // Opens a document by its path (Shift-JIS); false when it cannot be opened or has no text.
  bool OpenDocument(const std::string& path);
  // Reads a text in memory up to its zero byte (null reads as empty).
  void OpenText(const char* text);
  void Close();

  uint64_t Tell() const { return position_; }
  void Seek(uint64_t position) { position_ = position; }
  // The next line without its end; false when nothing is left or the input cannot be read.
  bool ReadLine(std::string* line);

 private:
  // The byte at `at`; false at the end of the text (or on a read failure).
  bool ByteAt(uint64_t at, unsigned char* c);

  VesselHandle file_ = VESSEL_NONE;
  VesselHandle stream_ = VESSEL_NONE;
  bool memory_ = false;
  std::string text_;
  unsigned char window_[256];
  uint64_t windowStart_ = 0;
  uint32_t windowLength_ = 0;
  uint64_t position_ = 0;
};

}  // namespace pagecutter
