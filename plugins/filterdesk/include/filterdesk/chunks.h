// The chunk walk of the IFilter emulator: text blocks of a sub-engine and then of vessel's own
// reader become chunks; recognised entries (body text and a fixed set of document properties)
// give text or value chunks, the others are skipped.
//
// Text handed out may hold U+0000: a CR LF becomes the break character and U+0000 (one output
// character per input character), so readers must not stop at a NUL.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "com/com.h"
#include "vessel/vare.h"

namespace filterdesk {

// Asks a source for its next block: its result (0 or 1 ready, 2 no more, below 0 failure)
// with the buffers and their count.
using NextBlock = std::function<int32_t(TextBlock* const** buffers, size_t* count)>;

class ChunkWalker {
 public:
  // The attribute flags an Init asks for, and the walk back at its start.
  void Init(ULONG flags, ULONG count, const FULLPROPSPEC* attributes);
  // The sources of the walk; an empty function is a source that is not there.
  void SetSources(NextBlock engine, NextBlock vessel);
  void SetSpreadsheet(bool on) { spreadsheet_ = on; }
  // Not initialised until the next Init; held buffers are dropped.
  void Clear();
  bool initialised() const { return initialised_; }

  SCODE GetChunk(STAT_CHUNK* chunk);
  SCODE GetText(ULONG* count, WCHAR* buffer);
  SCODE GetValue(PROPVARIANT** value);

 private:
  bool Ask();  // false: the chunks end
  bool TakeBuffer(size_t index);
  bool TestEntry(std::u16string_view name, const char16_t* value, STAT_CHUNK* chunk);

  ULONG flags_ = 0;
  bool wanted_[15] = {};
  bool initialised_ = false;
  bool spreadsheet_ = false;
  NextBlock engine_, vessel_;
  bool secondSource_ = false;
  bool end_ = false;
  bool delivered_ = false;
  ULONG nextId_ = 0;
  int kind_ = -1;
  // Held buffers and the position in them.
  TextBlock* const* buffers_ = nullptr;
  size_t bufferCount_ = 0;
  size_t bufferIndex_ = 0;
  bool held_ = false;
  TextBlockReader reader_{nullptr};
  // The current chunk's text.
  const char16_t* text_ = nullptr;
  bool afterCr_ = false;
  bool spaceDone_ = false;
  SCODE error_ = S_OK;
};

// "2001/02/03-04:05:07" (local time) as an OLE date in UTC at two-second resolution.
bool ParseLocalDate(std::u16string_view text, DATE* date);
// "1:02:03" as seconds: every ":" part multiplies what came before by 60.
bool ParseDuration(std::u16string_view text, LONG* seconds);
// A 32-bit decimal integer with an optional sign and blanks around it.
bool ParseInteger(std::u16string_view text, LONG* value);

}  // namespace filterdesk
