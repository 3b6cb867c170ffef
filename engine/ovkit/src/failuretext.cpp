#include "ovkit/failuretext.h"

#include <cerrno>
#include <cstring>
#include <sstream>

#include "ovkit/exception.h"
#include "ovkit/osfile.h"
#include "ovkit/path.h"
#include "win32/japanesetext.h"

namespace orvane {

const char* JapaneseFailureWords(const char* english) {
  if (!english) return nullptr;
  struct Words {
    const char* english;
    const char* japanese;
  };
  static const Words kWords[] = {
      {"Missing document text file", "文書のテキストファイルがありません"},
      {"Document text cut short in file", "文書のテキストファイルが途中で切れています"},
      {"The text file was replaced after the database was opened", "開いた後で文書のテキストファイルが置き換えられました"},
      {"Damaged object file table", "ボックスのファイル表が壊れています"},
      {"Could not open file", "ファイルを開けません"},
      {"Could not create file", "ファイルを作成できません"},
      {"Could not create file (because it already exists)", "ファイルが既にあるため作成できません"},
      {"Could not create temporary file in", "一時ファイルを作成できません"},
      {"Could not delete file", "ファイルを削除できません"},
      {"Could not delete temporary file", "一時ファイルを削除できません"},
      {"File name too long", "ファイル名が長すぎます"},
      {"Failure reading file", "ファイルの読み込みができませんでした"},
      {"Read error", "ファイルの読み込みができませんでした"},
      {"Failure writing file", "ファイルへの書き込みができませんでした"},
      {"Failure synchronizing file", "ファイルをディスクに書き出せませんでした"},
      {"Failure seeking file", "ファイルの位置を移せませんでした"},
      {"Failure truncating file", "ファイルの長さを変えられませんでした"},
      {"Cannot open the folder", "フォルダを開けません"},
  };
  for (const Words& w : kWords)
    if (std::strcmp(w.english, english) == 0) return w.japanese;
  // The damaged records of the box's files ("Damaged postings record in file"...).
  if (std::strncmp(english, "Damaged ", 8) == 0) return "ボックスのファイルが壊れています";
  return nullptr;
}

std::string FailureText(const Exception& e, bool japanese, const char* shownFile) {
  const auto* file = dynamic_cast<const FileException*>(&e);
  // A file the search path does not hold: its absence is the cause, said once.
  if (const auto* missing = dynamic_cast<const PathException*>(&e); missing && japanese) {
    const EntryKind kind = missing->Kind();
    std::string text = kind == FileEntry ? "ファイル" : kind == DirectoryEntry ? "フォルダ" : "ファイルまたはフォルダ";
    text += std::string(" \"") + (file->FileName() ? file->FileName() : "") + "\" が \"" +
            (missing->SearchedPath() ? missing->SearchedPath() : "") + "\" にありません";
    if (const int32_t err = file->ErrorNumber(); err != 0 && err != ENOENT) {
      const char* cause = pel::win32::JapaneseErrnoText(err);
      text += std::string(": ") + (cause ? cause : (e.Reason() ? e.Reason() : ""));
    }
    return text;
  }
  if (!file || dynamic_cast<const PathException*>(&e)) {
    std::ostringstream out;
    e.Print(out);
    return out.str();
  }
  const char* words = japanese ? JapaneseFailureWords(e.ClassName()) : nullptr;
  std::string text = words ? words : (e.ClassName() ? e.ClassName() : "");
  text += std::string(" \"") + (shownFile ? shownFile : file->FileName()) + "\"";
  if (const int32_t err = file->ErrorNumber(); err != 0) {
    const char* cause = japanese ? pel::win32::JapaneseErrnoText(err) : nullptr;
    text += japanese ? ": " : std::string(": [") + std::to_string(err) + "] ";
    text += cause ? cause : (e.Reason() ? e.Reason() : "");
  }
  return text;
}

}  // namespace orvane
