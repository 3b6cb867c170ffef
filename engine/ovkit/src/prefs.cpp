#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ovkit/catalogue.h"
#include "ovkit/environment.h"
#include "ovkit/errout.h"
#include "ovkit/goal.h"
#include "ovkit/lexor.h"
#include "ovkit/scanhelp.h"
#include "win32/filesystem.h"
#include "win32/windows.h"

namespace orvane {

namespace {

enum PrefToken : int32_t {
  kEnd = -1,
  kWord = 0,
  kAssign = 300,
  kInclude = 301,
  kString = 302,
  kEndOfLine = 303,
};

const LexicalClasses& PrefClasses() {
  static const LexicalClasses classes = [] {
    LexicalClasses t{};
    t.wordToken = kWord;
    t.endToken = kEnd;
    auto add = [](uint32_t* set, int c) { set[c >> 5] |= 1u << (c & 31); };
    for (int c = 'A'; c <= 'Z'; ++c) {
      add(t.wordStart, c);
      add(t.wordStart, c + 32);
    }
    std::memcpy(t.wordChar, t.wordStart, sizeof t.wordChar);
    for (int c = '0'; c <= '9'; ++c) add(t.wordChar, c);
    for (int c : {9, 12, 13, 0x1A, 32}) add(t.whiteSpace, c);
    return t;
  }();
  return classes;
}

bool IsPrefWhite(char c) { return c == 9 || c == 12 || c == 13 || c == 0x1A || c == 32; }

using FileId = pel::win32::fs::FileIdentity;

// Only regular files are read: a device or a pipe named in a preference file must not make
// the reader block or read for ever.
std::unique_ptr<std::ifstream> OpenRegular(const char* path, FileId* id) {
  auto stream = std::make_unique<std::ifstream>(pel::win32::fs::RegularInputStream(path, id));
  return stream->is_open() ? std::move(stream) : nullptr;
}

std::string Upper(const char* text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// A value after a definition's name: 0 when one was read into the token text.
int LexPrefValue(Lexor& lexor, int continueToken) {
  ORV_GOAL("ovkit", "", "LexPrefValue");
  GrowBuffer& text = lexor.TokenBuffer();
  Scanner& s = *lexor.CurrentScanner();
  int32_t c;
  if (!continueToken) {
    lexor.SkipWhiteSpace();
    if (s.AtEnd()) return 1;
    lexor.StartToken();
    if (s.Current() == '"') {
      s.GetChar(&c);
      int32_t length;
      return ScanQuoted(s, text, &length, '\\') ? 0 : 1;
    }
    text.SetLength(0);
  }
  while (!s.AtEnd() && s.Current() != '\n' && s.Current() != ';' && s.Current() != '#') {
    text.Append(static_cast<char>(s.Current()));
    s.GetChar(&c);
  }
  int32_t length = text.Length();
  while (length > 0 && IsPrefWhite(text.base[length - 1])) --length;
  text.SetLength(length);
  return length > 0 ? 0 : 1;
}

class PrefReader {
 public:
  PrefReader(Lexor& lexor, Scanner* first, FileId id) : lexor_(lexor) { files_.push_back({first, id}); }

  void Run() {
    for (;;) {
      int32_t t = Next();
      if (t == kEnd) return;
      if (t == kEndOfLine) continue;
      if (t == kInclude) {
        Include();
      } else if (t == kWord) {
        Definition();
      } else {
        Error() << "Unexpected token '" << lexor_.TokenText() << "'\n";
        lexor_.PopScanner();
      }
    }
  }

 private:
  struct OpenFile {
    Scanner* scanner;
    FileId id;
  };

  int32_t Next() {
    int32_t t = lexor_.NextToken(1);
    // Included files that ended (or were abandoned) are no longer being read.
    while (files_.size() > 1 && files_.back().scanner != lexor_.CurrentScanner()) files_.pop_back();
    return t;
  }

  std::ostream& Error() { return lexor_.WriteErrorLocation(); }
  std::ostream& Warning() { return lexor_.WriteWarningLocation(); }

  // The rest of the line, unless the token just read ended it.
  void SkipRest(int32_t token) {
    if (token != kEndOfLine && token != kEnd) lexor_.SkipToEndOfLine();
  }

  void Include() {
    int32_t t = Next();
    if (t != kString || !lexor_.TokenArgument()) {
      Error() << "Expected file name after #include\n";
      SkipRest(t);
      return;
    }
    std::string name = lexor_.TokenText();
    if (static_cast<int>(files_.size()) >= Environment::kMaxIncludeDepth) {
      Error() << "Too many nested includes: \"" << name << "\" was not read.\n";
      return;
    }
    FileId id;
    auto stream = OpenRegular(name.c_str(), &id);
    if (!stream) {
      Error() << "Unable to read preference file \"" << name << "\".\n";
      return;
    }
    for (const OpenFile& f : files_) {
      if (f.id == id) {
        Error() << "Include cycle: \"" << name << "\" is already being read.\n";
        return;
      }
    }
    auto* scanner = new Scanner(stream.get(), name.c_str(), 1);
    stream.release();
    if (lexor_.PushScanner(scanner, 1)) files_.push_back({scanner, id});
  }

  void Definition() {
    std::string name = lexor_.TokenText();
    bool prefixed = false;
    int32_t t = Next();
    if (t == '.') {
      std::string prefix = Upper(name.c_str());
      t = Next();
      if (t != kWord) {
        Error() << "Bad variable '" << prefix << "." << lexor_.TokenText() << "'.\n";
        SkipRest(t);
        return;
      }
      if (prefix != Upper(Environment::GetProgramName())) {
        SkipRest(t);
        return;
      }
      name = lexor_.TokenText();
      prefixed = true;
      t = Next();
    }
    CFSymbol symbol(name.c_str());
    VarData* record = Environment::FindVarDataMaybe(symbol);
    if (!record) {
      if (prefixed) Error() << "Bad variable '" << symbol.Text() << "'.\n";
      SkipRest(t);
      return;
    }
    if (record->state == Final) {
      SkipRest(t);
      return;
    }
    if (t == kEndOfLine || t == kEnd) {
      if (record->isFlag) {
        record->value = Symbol("TRUE");
        record->state = FromPreferences;
        record->source = kSourcePreferences;
      } else {
        Error() << "Variable '" << symbol.Text() << "' requires a value, so it was ignored.\n";
      }
      return;
    }

    bool reference = t == kAssign;
    std::string value;
    if (t == kString) {
      if (!lexor_.TokenArgument()) {
        Error() << "Bad definition of '" << symbol.Text() << "'.\n";
        lexor_.SkipToEndOfLine();
        return;
      }
      value.assign(lexor_.TokenText(), static_cast<size_t>(lexor_.TokenLength()));
    } else {
      if (LexPrefValue(lexor_, !(t == '=' || t == kAssign))) {
        Error() << "Bad definition of '" << symbol.Text() << "'.\n";
        lexor_.SkipToEndOfLine();
        return;
      }
      value = lexor_.TokenText();
    }
    if (reference) {
      const char* other;
      if (Environment::LookupValue(value.c_str(), &other)) {
        Warning() << "Definition of '" << symbol.Text() << "' refers to unbound variable '" << value << "'.\n";
        lexor_.SkipToEndOfLine();
        return;
      }
      value = other;
    }
    if (record->isFlag || reference) record = Environment::FindVarDataMaybe(symbol);
    if (!record) return;
    if (record->isFlag) {
      int32_t truth;
      if (Environment::ParseBoolean(value.c_str(), &truth)) {
        Warning() << "Flag '" << symbol.Text() << "' was not given bad value '" << value << "'.\n";
        lexor_.SkipToEndOfLine();
        return;
      }
    }
    Symbol stored(value.c_str());
    t = Next();
    if (t != kEndOfLine && t != kEnd) {
      // A line that does not end after its value defines nothing.
      Warning() << "Warning: End-of-line expected.\n";
      SkipRest(t);
      return;
    }
    if (!(record = Environment::FindVarDataMaybe(symbol))) return;
    record->value = stored;
    record->state = FromPreferences;
    record->source = kSourcePreferences;
  }

  Lexor& lexor_;
  std::vector<OpenFile> files_;
};

bool gPrefFilesRead = false;

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

void Environment::ReadPrefFiles() {
  if (gPrefFilesRead) return;
  // Set first: lookups made while the file is chosen or read never start a second read.
  gPrefFilesRead = true;
  ORV_GOAL("ovkit", "Environment", "ReadPrefFiles");
  const char* path;
  if (!LookupValue("Preferences", &path)) {
    ReadPrefFile(path);
    return;
  }
  if (Exists("ovprefs")) {
    ReadPrefFile("ovprefs");
    return;
  }
  const char* home;
  if (LookupValue("Home", &home)) return;
  char candidate[1024];
  // A candidate that does not fit the buffer is not tried.
  int n = std::snprintf(candidate, sizeof candidate, "%s/ovprefs", home);
  if (n > 0 && n < static_cast<int>(sizeof candidate) && Exists(candidate)) ReadPrefFile(candidate);
}

void Environment::ReadPrefFile(const char* path) {
  ORV_GOAL("ovkit", "Environment", "ReadPrefFile");
  const AnyMessageArg pathArg = AnyMessageArg::Text(path);
  Goal1 activity(&orvGoalLocation_, Msg1088, &pathArg);
  FileId id;
  auto stream = path ? OpenRegular(path, &id) : nullptr;
  if (!stream) {
    ErrorStream() << "Unable to read preference file \"" << (path ? path : "") << "\".\n";
    return;
  }
  auto* scanner = new Scanner(stream.get(), path, 1);
  stream.release();
  Lexor lexor(scanner, 1, 2148, &PrefClasses(), nullptr);
  lexor.AddEOLComment(";", kEndOfLine);
  lexor.AddEOLComment("#", kEndOfLine);
  lexor.AddKeyword("\n", kEndOfLine, 0);
  lexor.AddKeyword(":=", kAssign, 0);
  lexor.AddKeyword("#INCLUDE", kInclude, 0);
  lexor.AddHandler("\"", &LexAux::LexCString, kString, 0);
  PrefReader(lexor, scanner, id).Run();
}

}  // namespace orvane
