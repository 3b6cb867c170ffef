// metaseek: one query sent to several web search services described in a definition file,
// their result pages picked apart by regular expressions, the results merged into a bookmark
// file, a comma-separated list or an HTML page, and a report of the run.
#pragma once

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seekstring/regexp.h"
#include "win32/owned.h"
#include "win32/types.h"

namespace metaseek {

// The exit codes.
constexpr int kErrOption = 7002;
constexpr int kErrDefinitions = 7003;
constexpr int kErrKeyword = 7004;

// Ends the run (or, on an engine thread, that engine's run) with its code.
struct Error {
  int code;
};

using Text = std::optional<std::string>;  // a heap string that may be absent

// Received bytes as a chain of blocks, read back byte by byte or line by line.
class CDataBuffer {
 public:
  void Append(const char* data, size_t n);
  void Append(std::string_view text) { Append(text.data(), text.size()); }
  void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Write(std::FILE* stream) const;
  // 0 to 255, or -1 at the end.
  int ReadByte();
  // A line ended by CR or LF (not part of it); false at the end (bytes after the last CR or LF
  // are not a line).
  bool ReadLine(std::string& line);
  bool Empty() const;
  std::string Whole() const;
  void Rewind();

 private:
  struct Block {
    std::string bytes;
    size_t read = 0;
  };
  std::vector<Block> blocks_;
  size_t current_ = 0;
};

// ---- Japanese codes
enum JapaneseCode { kCodeUnknown = 0, kCodeAscii = 1, kCodeJis = 2, kCodeSjis = 3, kCodeEuc = 4 };
int DetectJapaneseCode(const char* bytes, size_t length);
void JisToSjis(std::string& line);
void EucToSjis(std::string& line);
// By a result coding: 0 JIS, 1 EUC, 2 SJIS, -1 detect.
void ConvertLine(std::string& line, int coding);

// ---- engines
struct CRule {
  std::string pattern;
  CByteRegExp re;
  int error = 0;
  int number = 0;
  explicit CRule(const std::string& text);
  // Whether a search of the line from its start finds a match.
  bool Finds(const std::string& line);
};

struct CScope {
  CScope* parent = nullptr;
  std::vector<std::unique_ptr<CScope>> children;  // in the order of definition
  std::unique_ptr<CRule> begin, end;
  std::vector<std::unique_ptr<CRule>> rules;  // in the order of definition
  int number = 0;
  int depth = 0;
};
constexpr int kMaxScopeDepth = 256;

struct CFieldRule {
  CScope* scope = nullptr;
  CRule* rule = nullptr;
  int sub = -1;
  bool append = false;
};

class CEngine;
struct CResult {
  CEngine* engine = nullptr;
  Text url, title, summary;
  int score = 0;
};

enum Field { kUrl = 0, kTitle, kScore, kSummary, kTotal, kFieldCount };

class CEngineSet;

class CEngine {
 public:
  CEngine(CEngineSet* owner, const std::string& name);
  void SetKey(const std::string& key, const std::string& value);
  // Whether the name may be used as a file name (letters, digits, "_" and "-").
  bool SafeName() const;

  CEngineSet* owner;
  int enabled = 0;
  int verbosity = 0;
  std::string name;
  Text caption, action;
  int method = 0;
  int queryCoding = -1;
  std::vector<std::pair<std::string, Text>> parameters;  // in the order of the file
  Text keywordParameter;
  int andMode = 0, orMode = 0;
  Text conditionParameter, andValue, orValue, countParameter, numberList;
  int resultCoding = -1;
  CScope root;
  CScope* current = &root;
  CFieldRule fields[kFieldCount];
  Text banner;
  Text queryUrl;
  CDataBuffer page;
  CDataBuffer bannerData;
  std::vector<CResult> results;  // in the order found
  int totalHits = -1;
  std::atomic<int> finished{0};
  // Whether the output takes the engine: its finished flag as it stood when the set's wait
  // ended (-1: not taken yet, the flag itself counts), so that output and report agree.
  int settled = -1;
  bool Settled() const { return settled >= 0 ? settled != 0 : finished != 0; }
  CDataBuffer report;
  int nextScope = 1;
  int nextRule = 1;
  int ignoredBegins = 0;
  // Held while the engine's run fills its fields; the output reads only finished engines.
  std::mutex running;
};

class CEngineSet {
 public:
  CEngineSet();
  ~CEngineSet();
  std::vector<std::unique_ptr<CEngine>> engines;  // in the order of their sections
  Text encodedKeyword;
  int outputForm = 0;  // 0 bookmark, 1 csv, 2 html
  int sortKey = 0;     // 0 site, 1 url, 2 score
  int op = 0;          // 0 and, 1 or
  int resultCount = 10;
  int threadCount = 0;
  int waitMinutes = 10;
  bool noNetwork = false;
  pel::win32::UniqueHandle completion;
  CDataBuffer report;
  bool timedOut = false;
};

// ---- definitions and options
// Reads the definition file into the set; false when it cannot be opened.
bool LoadEngineDefinitions(CEngineSet& set, const std::string& path);
// Reads a text file line by line as the program does: at most 1023 bytes a read, the newline
// (and a CR before it) removed.
bool ReadLines(const std::string& path, std::vector<std::string>& lines);

std::string UrlEncode(std::string_view bytes);
std::string ApplyOperator(const CEngine& e, const std::string& keyword, int op);
int PickCount(int n, const Text& numberList);
void BuildQueryUrl(CEngine& e, const std::string& encodedKeyword, int op, int count);

// ---- fetching and runs
// Appends the document of an http: URL; anything else, or -X, fetches nothing.
void FetchUrl(CEngineSet& set, CDataBuffer& buffer, const std::string& url);
void ReleaseAccessManager();
void RunEngineSet(CEngineSet& set);
// Waits for engine threads that outlived the set's wait (each ends within its fetch limits).
void JoinEngineThreads();
void RunEngine(CEngine& e);
void AnalyzePage(CEngine& e, int resultCount);
void FetchBanner(CEngine& e);

// ---- output
void WriteOutput(std::FILE* out, const std::string& keyword, CEngineSet& set, const std::vector<std::string>& names);
void WriteBannerFiles(const std::string& folder, CEngineSet& set);
void WriteReport(std::FILE* out, CEngineSet& set);
// '<', '>', '&' and '"' as entities: page texts go into markup.
std::string EscapeMarkup(const std::string& text);

// The base URL a cut "infoseek" banner carries: the REG_SZ "InfoseekBase" under HKCU
// "Software\Pellucrane\Metaseek", or the folder of the engine's query page.
std::string InfoseekBase(const CEngine& e);

// ---- the program
// GetOption's state between calls.
struct OptionState {
  int index = 1;
  bool inCluster = false;
  int position = 0;
  bool printErrors = true;
  const char* value = nullptr;
  int failed = 0;
};
int GetOption(OptionState& s, int argc, char* const* argv, const char* options);
// An option-file line: "-", the letter, a blank, then the value; false for any other line.
bool SplitOptionLine(const std::string& line, char& letter, std::string& value);

// The definition and option file paths beside the program: a trailing ".exe" replaced by
// ".ini" and ".cfg", or, without one, those appended.
std::string SiblingPath(const std::string& program, const char* extension);

// The whole run; the exit code (the error code when an Error ended it).
int RunMetaSeek(int argc, char** argv);

}  // namespace metaseek
