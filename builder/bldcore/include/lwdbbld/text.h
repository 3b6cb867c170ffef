// Small text helpers of the builder.
#pragma once

#include <string>

#include "win32/owned.h"
#include "win32/windows.h"

namespace lwdbbld {

// Reads a text file of the system (Shift-JIS) as text mode does: CR LF and LF both end a line.
class TextReader {
 public:
  TextReader() = default;

  // False when the file cannot be opened.
  bool Open(const std::string& path);
  // Reads text from memory instead of a file.
  void OpenText(std::string text);

  // The next byte, '\n' for a line end, -1 at the end.
  int Get();
  // The next line without its end, whatever its length; false at the end of the text.
  bool ReadLine(std::string* line);

 private:
  bool Fill();
  pel::win32::UniqueHandle file_;
  std::string buffer_;
  size_t pos_ = 0;
};

// Shift-JIS text as UTF-16.
std::u16string SystemToWide(const std::string& text);

// Wide text in the system code page; unmappable characters become '?'. count -1: up to the NUL.
std::string WideToSystem(const WCHAR* text, int count = -1);

// Writes CP932 text to standard error or output through the platform layer (converted for a
// terminal, bytes as they are for a file or pipe).
void WriteStdErr(const std::string& text);
bool WriteStdOut(const std::string& text);

// Path helpers that step over double-byte characters, so a trail byte 0x5C is never taken for
// a backslash.
// Removes one trailing "\" or "/"; true when one was removed.
bool StripTrailingSeparator(std::string* path);
// Every "\" becomes "/", then one trailing "/" is removed.
std::string NormaliseSlashes(const std::string& path);
// The position of the last "\" or "/" (only "/" when slashOnly), or npos.
size_t LastSeparator(const std::string& path, bool slashOnly = false);

}  // namespace lwdbbld
