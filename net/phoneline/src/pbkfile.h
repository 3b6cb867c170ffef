// The hand-edited phonebook of Windows NT 3.x: reading it in bounded pieces and replacing one
// section of it without ever leaving it half written.
#pragma once

#include <string>
#include <vector>

namespace pel::phoneline {

// A line as the text reader gives it: at most `limit` bytes; `end` when the line break came
// with it (a longer line goes on in the next piece).
struct LinePiece {
  std::string text;
  bool end = true;
};
std::vector<LinePiece> SplitPieces(const std::string& text, size_t limit);
// The file in text mode (CR LF read as LF), bounded; false when it cannot be opened.
bool ReadTextFile(const std::string& path, std::string* out);

// The two temporary files of a section's replacement: `rest` holds the phonebook without the
// section, `old` the section; both are new files beside the phonebook, made for this run.
struct PhonebookSplit {
  std::string rest, old;
};
// 0 split; 1 the phonebook cannot be opened or made ("電話帳ファイルが見つかりません。");
// 2 a temporary file cannot be made ("電話帳ファイルを作成できません。"). Messages are the caller's.
int SplitPhonebook(const std::string& header, PhonebookSplit* out);
// Appends text (LF line ends) to a temporary file in text mode; false on failure.
bool AppendText(const std::string& path, const std::string& text);
// Keeps the old phonebook as ".bak" and moves the new file over it in one rename.
bool ReplacePhonebook(const std::string& newFile);
void RemoveFile(const std::string& path);

}  // namespace pel::phoneline
