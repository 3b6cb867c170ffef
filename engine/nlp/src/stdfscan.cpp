#include "nlp/stdfscan.h"

#include <cstring>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>

#include "nlp/fieldmap.h"
#include "nlp/fields.h"
#include "nlp/nlpenv.h"
#include "ovkit/environment.h"
#include "ovkit/errout.h"
#include "ovkit/lexor.h"
#include "ovkit/msgreg.h"
#include "ovkit/path.h"
#include "ovkit/strutil.h"
#include "win32/filesystem.h"

namespace orvane {

namespace {

TraceModule& StdModule() {
  static TraceModule module("STDFSCAN");
  return module;
}
const bool kStdModuleReady = (StdModule(), true);

std::ostream* Trace(uint32_t mode) { return StdModule()->Stream(mode); }

constexpr const char* kDefaultDefFile = "stdfscan.def";

// Token codes of the definition file.
namespace def {
constexpr int32_t kWord = 0;
constexpr int32_t kEnd = -1;
constexpr int32_t kDefine = 301;
constexpr int32_t kCleared = 302;
constexpr int32_t kIndexedString = 303;
constexpr int32_t kAtomizedString = 304;
constexpr int32_t kDate = 305;
constexpr int32_t kInteger = 306;
constexpr int32_t kDouble = 307;
constexpr int32_t kTime = 308;
constexpr int32_t kTimeDate = 309;
constexpr int32_t kSimplexParse = 310;
constexpr int32_t kConstituentTagged = 317;
constexpr int32_t kSkipNumbers = 318;
constexpr int32_t kString = 400;
}  // namespace def

struct DefKeyword {
  const char* text;
  int32_t code;
};

const DefKeyword kDefKeywords[] = {
    {"DEFINE", def::kDefine},
    {"/CLEARED", def::kCleared},
    {"/INDEXEDSTRING", def::kIndexedString},
    {"/ATOMIZEDSTRING", def::kAtomizedString},
    {"/DATE", def::kDate},
    {"/INTEGER", def::kInteger},
    {"/DOUBLE", def::kDouble},
    {"/TIME", def::kTime},
    {"/TIMEDATE", def::kTimeDate},
    {"/SIMPLEXPARSE", 310},
    {"/COMPLEXPARSE", 311},
    {"/PARSEADJECTIVES", 312},
    {"/PARSEADVERBS", 313},
    {"/PARSEVERBS", 314},
    {"/PARSEPREPOSITIONS", 315},
    {"/PARSECONJUNCTIONS", 316},
    {"/CONSTITUENTTAGGED", def::kConstituentTagged},
    {"/SKIPNUMBERS", def::kSkipNumbers},
};

// Parse option bits of 310 to 316.
const uint32_t kParseBits[] = {0x02, 0x01, 0x04, 0x08, 0x10, 0x20, 0x40};

bool IsEntryKeyword(int32_t code) { return code >= def::kCleared && code <= def::kSkipNumbers; }
bool IsTypeKeyword(int32_t code) { return code >= def::kCleared && code <= def::kTimeDate; }

struct Builtin {
  const char* name;
  int32_t code;
  int32_t argument;
};

const Builtin kBuiltins[] = {
    {"Title", 502, 1},          {"DisplayTitle", 502, 28},   {"Author", 502, 2},          {"Abstract", 502, 3},
    {"Body", 502, 4},           {"Editor", 502, 5},          {"Organization", 502, 6},    {"Publisher", 502, 7},
    {"PubDate", 502, 8},        {"Keywords", 502, 9},        {"Id", 502, 10},             {"ZipCode", 502, 14},
    {"Lead", 502, 17},          {"Caption", 502, 18},        {"Copyright", 502, 32},      {"Ignore", 502, 15},
    {"Type", 502, 33},          {"SubjectTag", 502, 34},     {"PersonTag", 502, 35},      {"PlaceTag", 502, 36},
    {"ThingTag", 502, 37},      {"OrgTag", 502, 38},         {"StartDocument", 309, 0},   {"EndDocument", 311, 0},
    {"Paragraph", 303, 0},      {"Comment", 314, 0},         {"Protocol", 502, 39},       {"Host", 502, 40},
    {"File", 502, 41},          {"CreatedDate", 502, 42},    {"LastSavedBy", 502, 43},    {"ModifiedCount", 502, 44},
    {"EditingTime", 502, 45},   {"LastPrintedDate", 502, 46}, {"LastPrintedBy", 502, 47}, {"PaperSize", 502, 48},
    {"Keywordt", 502, 49},      {"_LastSavedtm", 502, 50},   {"_Size", 502, 51},          {"_URL", 502, 52},
    {"IndexedDest", 305, 29},   {"ClearedDest", 305, 30},    {"SourceFile", 305, 31},
};

char UpperByte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string UpperText(const char* text, size_t n) {
  std::string s(text, n);
  for (char& c : s) c = UpperByte(c);
  return s;
}

// The first built-in name that begins with the given name, without regard to case.
const Builtin* FindBuiltin(const std::string& name) {
  if (name.empty()) return nullptr;
  for (const Builtin& b : kBuiltins) {
    size_t n = std::strlen(b.name);
    if (name.size() > n) continue;
    size_t i = 0;
    while (i < name.size() && UpperByte(name[i]) == UpperByte(b.name[i])) ++i;
    if (i == name.size()) return &b;
  }
  return nullptr;
}

bool IsLineBreak(int c) { return c == '\r' || c == '\n'; }

// The input's first byte after any line breaks and the bytes after it; the stream is put
// back where it was. False when it cannot be put back.
bool ReadSignature(std::istream* input, std::string* signature) {
  signature->clear();
  std::streambuf* sb = input ? input->rdbuf() : nullptr;
  if (!sb) return false;
  input->clear();
  std::streampos start = sb->pubseekoff(0, std::ios::cur, std::ios::in);
  if (start == std::streampos(-1)) return false;
  for (int c = sb->sbumpc(); c != std::char_traits<char>::eof(); c = sb->sbumpc()) {
    if (signature->empty() && IsLineBreak(c)) continue;
    signature->push_back(static_cast<char>(c));
    if (static_cast<int32_t>(signature->size()) >= StandardFieldScan::kSignatureLength) break;
  }
  return sb->pubseekpos(start, std::ios::in) != std::streampos(-1);
}

bool FitsSignature(const std::string& definition, const std::string& signature) {
  size_t from = 0;
  while (from < definition.size() && IsLineBreak(static_cast<unsigned char>(definition[from]))) ++from;
  size_t n = definition.size() - from;
  if (n > signature.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (UpperByte(definition[from + i]) != UpperByte(signature[i])) return false;
  return true;
}

std::string Dropped(const std::string& text) {
  size_t from = 0;
  while (from < text.size() && IsLineBreak(static_cast<unsigned char>(text[from]))) ++from;
  return text.substr(from);
}

// Only regular files: a device or pipe named as the definition file must not block.
std::unique_ptr<std::ifstream> OpenDefinitionFile(const char* path) {
  auto stream = std::make_unique<std::ifstream>(pel::win32::fs::RegularInputStream(path));
  return stream->is_open() ? std::move(stream) : nullptr;
}

// Reads the definitions of one file against an input's signature.
class DefinitionReader {
 public:
  DefinitionReader(std::istream* file, const char* path, FieldMap* fieldMap)
      : path_(path),
        scanner_(new Scanner(file, path)),
        lexor_(scanner_, 1, 256, &LexicalClasses::Default(), nullptr),
        fieldMap_(fieldMap) {
    lexor_.AddEOLComment("#", -2);
    lexor_.AddHandler("\"", &LexAux::LexCString, def::kString, 0);
    for (const DefKeyword& k : kDefKeywords) lexor_.AddKeyword(k.text, k.code, 0);
  }

  // 1 when a definition fitted and gave entries; 0 at the end of the file or on an error.
  int Read(const std::string& signature, StdTagTable* table, std::string* matched) {
    if (std::ostream* out = Trace(GoalMode)) *out << "Comparing definitions from \"" << path_ << "\" to input file\n";
    for (;;) {
      int32_t t = Next();
      if (t != def::kDefine) {
        if (std::ostream* out = Trace(GoalMode)) *out << "Finished with \"" << path_ << "\" (no match)\n";
        return 0;
      }
      t = Next();
      if (t != def::kString) return Fail("Expected definition string, found \"");
      bool fits = false;
      while (t == def::kString) {
        std::string text = Text();
        if (static_cast<int32_t>(text.size()) > StandardFieldScan::kSignatureLength) {
          lexor_.WriteWarningLocation() << "Definition string \"" << text << "\"\n    is too long; limit is "
                                        << StandardFieldScan::kSignatureLength << " characters.\n";
        } else if (!fits) {
          fits = FitsSignature(text, signature);
          if (std::ostream* out = Trace(GoalMode))
            *out << "STD::CreateFieldScan : " << (fits ? "matched \"" : "could not match \"") << text << "\" to \""
                 << signature << "\"\n";
          if (fits) *matched = Dropped(text);
        }
        t = Next();
      }
      if (t != '{') return Fail("Expected definition string or \"{\", found \"");
      if (!fits) {
        while (t != '}' && t != def::kEnd) t = Next();
        continue;
      }
      if (std::ostream* out = Trace(GoalMode)) *out << "Loading scanner definition.\n";
      int result = ReadEntries(table);
      if (result < 0) return 0;
      if (result > 0) return 1;
    }
  }

 private:
  int32_t Next() { return lexor_.NextToken(1); }
  std::string Text() const { return std::string(lexor_.TokenText(), static_cast<size_t>(lexor_.TokenLength())); }

  int Fail(const char* expected) {
    lexor_.WriteErrorLocation() << expected << Text() << "\"\n";
    lexor_.WriteErrorHeader();
    ErrorStream() << "Aborting scanner load from file \"" << path_ << "\"\n";
    return 0;
  }

  // 1 when the block gave entries, 0 for an empty block, -1 on an error.
  int ReadEntries(StdTagTable* table) {
    int32_t t = Next();
    for (;;) {
      if (t == '}') return table->Count() > 0 ? 1 : 0;
      if (t != def::kWord || lexor_.TokenLength() == 0) {
        Fail("Expected field tag, found \"");
        return -1;
      }
      std::string name = Text();
      if (Next() != def::kString) {
        Fail("Expected markup string, found \"");
        return -1;
      }
      std::string markup = Text();
      t = ReadEntry(name, markup, table);
    }
  }

  // Resolves the tag, applies the entry's keywords and puts the entry; the token that ended
  // the entry is returned.
  int32_t ReadEntry(const std::string& name, std::string markup, StdTagTable* table) {
    markup.resize(std::strlen(markup.c_str()));  // a decoded NUL ends the markup
    if (static_cast<int32_t>(markup.size()) >= StandardFieldScan::kMarkupLimit) {
      if (std::ostream* out = Trace(WarningMode))
        *out << "Truncated long string \"" << markup << "\" (max " << StandardFieldScan::kMarkupLimit
             << " chars allowed)\n";
      markup.resize(StandardFieldScan::kMarkupLimit - 1);
    }
    markup = UpperText(markup.data(), markup.size());

    StdTagEntry entry{};
    std::unique_ptr<StdLazyField> lazy;
    if (const Builtin* b = FindBuiltin(name)) {
      entry.code = b->code;
      entry.argument = b->argument;
    } else {
      int32_t tag = fieldMap_ ? fieldMap_->GetTag(name.c_str()) : kNoTag;
      if (tag != kNoTag) {
        entry.code = stdcode::kKnownField;
        entry.argument = tag;
      } else {
        lazy = std::make_unique<StdLazyField>();
        lazy->name = name;
        entry.code = stdcode::kLazyField;
      }
    }

    bool typeSeen = false, parseGiven = false, skipNumbers = false;
    int32_t t = Next();
    for (; IsEntryKeyword(t); t = Next()) {
      if (!lazy) {
        if (std::ostream* out = Trace(GoalMode))
          *out << "Attempted redefinition of well-known or already-defined field \"" << name << "\" (\"" << markup
               << "\", flag \"" << Text() << "\") -- field will be processed using original definition\n";
        continue;
      }
      if (IsTypeKeyword(t)) {
        if (typeSeen) {
          if (std::ostream* out = Trace(GoalMode))
            *out << "Multiple field type definitions found for field \"" << name
                 << "\" -- last definition processed will be used\n";
        }
        typeSeen = true;
        ApplyType(t, *lazy);
        continue;
      }
      if (t == def::kSkipNumbers) {
        skipNumbers = true;
        parseGiven = false;
        lazy->parseOptions = 0;
      } else if (t == def::kConstituentTagged) {
        parseGiven = true;
        lazy->parseOptions |= 0xFFFFFFFEu;
      } else {
        parseGiven = true;
        lazy->parseOptions |= kParseBits[t - def::kSimplexParse];
      }
    }
    if (lazy && lazy->fieldPlan == kIndexFields) {
      // An indexed field without parse options of its own parses as the field map's default.
      if (!parseGiven) lazy->parseOptions = fieldMap_ ? fieldMap_->defaultParseOptions : 0;
      if (skipNumbers)
        lazy->parseOptions &= ~kKeepNumbersBit;
      else
        lazy->parseOptions |= kKeepNumbersBit;
    }
    if (markup.empty()) {
      if (std::ostream* out = Trace(WarningMode))
        *out << "Empty markup string for field \"" << name << "\" -- entry ignored\n";
      return t;
    }
    std::memcpy(entry.markup, markup.c_str(), markup.size() + 1);
    table->Put(entry, std::move(lazy));
    return t;
  }

  void ApplyType(int32_t t, StdLazyField& lazy) {
    switch (t) {
      case def::kCleared:
        lazy.fieldPlan = kClearedField;
        break;
      case def::kIndexedString:
        lazy.fieldPlan = kIndexFields;
        break;
      case def::kDate:
        lazy.fieldPlan = kAtomizeFields;
        lazy.valueType = kDateValue;
        break;
      case def::kInteger:
        lazy.fieldPlan = kAtomizeFields;
        lazy.valueType = kIntegerValue;
        break;
      case def::kDouble:
      case def::kTime:
      case def::kTimeDate:
        if (std::ostream* out = Trace(GoalMode))
          *out << "Field \"" << lazy.name << "\" defined with unsupported type \"" << Text()
               << "\" -- field will be processed as Atomized String instead\n";
        [[fallthrough]];
      default:
        lazy.fieldPlan = kAtomizeFields;
        lazy.valueType = kTextValue;
        break;
    }
  }

  const char* path_;
  Scanner* scanner_;
  Lexor lexor_;
  FieldMap* fieldMap_;
};

}  // namespace

// StdTagTable

StdTagTable::~StdTagTable() = default;

void StdTagTable::Put(const StdTagEntry& entry, std::unique_ptr<StdLazyField> lazy) {
  StdTagEntry e = entry;
  if (lazy) e.argument = reinterpret_cast<intptr_t>(lazy.get());
  for (StdTagEntry& old : entries_) {
    if (std::strcmp(old.markup, e.markup) != 0) continue;
    if (old.code == stdcode::kLazyField) {
      auto* record = reinterpret_cast<StdLazyField*>(old.argument);
      std::erase_if(lazy_, [record](const std::unique_ptr<StdLazyField>& p) { return p.get() == record; });
    }
    old = e;
    if (lazy) lazy_.push_back(std::move(lazy));
    return;
  }
  entries_.push_back(e);
  if (lazy) lazy_.push_back(std::move(lazy));
}

void StdTagTable::Clear() {
  entries_.clear();
  lazy_.clear();
}

std::vector<std::unique_ptr<StdLazyField>> StdTagTable::TakeLazy() { return std::move(lazy_); }

// StandardFieldScan

BlockPool& StandardFieldScan::Pool() {
  static BlockPool& pool = NewPool("StandardFieldScan");
  return pool;
}

int StandardFieldScan::FindFormatDefFile(std::string* path) {
  const char* name = nlpenv::FormatDefFile && *nlpenv::FormatDefFile ? nlpenv::FormatDefFile : kDefaultDefFile;
  const char* dataPath = nullptr;
  if (Environment::LookupValue("DataPath", &dataPath) || !dataPath) dataPath = ".";
  Path search(dataPath, NoCheck);
  if (const char* found = search.LookupEntry(name, FileEntry)) {
    *path = found;
    return 1;
  }
  if (std::ostream* out = Trace(WarningMode))
    *out << "Could not find FormatDefFile \"" << name << "\" on DataPath \"" << dataPath << "\"\n";
  if (std::strcmp(name, kDefaultDefFile) == 0) return 0;
  if (const char* found = search.LookupEntry(kDefaultDefFile, FileEntry)) {
    *path = found;
    if (std::ostream* out = Trace(WarningMode)) *out << "Using default FormatDefFile \"" << *path << "\"\n";
    return 1;
  }
  if (std::ostream* out = Trace(WarningMode))
    *out << "Could not find default FormatDefFile \"" << kDefaultDefFile << "\" on DataPath \"" << dataPath
         << "\"\n";
  return 0;
}

int StandardFieldScan::CreateFieldScan(const char* definitionPath, std::istream* input, FieldMap* fieldMap,
                                       StdTagTable* tagTable, std::string* matchedString) {
  std::unique_ptr<std::ifstream> file = OpenDefinitionFile(definitionPath);
  if (!file) {
    if (std::ostream* out = Trace(FatalMode)) *out << "Could not open file \"" << definitionPath << "\"\n";
    return 0;
  }
  std::string signature;
  if (!ReadSignature(input, &signature) || signature.empty()) return 0;
  DefinitionReader reader(file.get(), definitionPath, fieldMap);
  std::string matched;
  if (!reader.Read(signature, tagTable, &matched)) {
    tagTable->Clear();
    return 0;
  }
  if (matchedString) *matchedString = matched;
  return 1;
}

StandardFieldScan* StandardFieldScan::Create(std::istream* input, const char* sourceName, int skipNumbers,
                                             int keepPositions, FieldMap* fieldMap) {
  std::string path;
  if (!FindFormatDefFile(&path)) return nullptr;
  StdTagTable table;
  std::string matched;
  if (!CreateFieldScan(path.c_str(), input, fieldMap, &table, &matched)) return nullptr;
  std::unique_ptr<StandardFieldScan> scan(
      new StandardFieldScan(table, input, sourceName, skipNumbers, keepPositions, fieldMap));
  scan->ReadDoctype(matched);
  return scan.release();
}

StandardFieldScan::StandardFieldScan(StdTagTable& tagTable, std::istream* input, const char* sourceName,
                                     int skipNumbers, int keepPositions, FieldMap* fieldMap)
    : LexorFieldScan(input, sourceName, skipNumbers, keepPositions, nullptr, 0), fieldMap_(fieldMap) {
  GiveBackLineFeed();
  for (int32_t i = 0; i < tagTable.Count(); ++i) {
    const StdTagEntry& e = tagTable.At(i);
    if (e.code == lexcode::kComment)
      lexer().AddEOLComment(e.markup, lexcode::kComment);
    else
      lexer().AddKeyword(e.markup, e.code, e.argument);
    NoteMarkup(e.markup);
  }
  lazy_ = tagTable.TakeLazy();
  lexer().AddKeyword("\n", lexcode::kDrop, 0);
}

StandardFieldScan::~StandardFieldScan() = default;

void StandardFieldScan::NoteMarkup(const char* markup) {
  auto first = static_cast<unsigned char>(markup[0]);
  markupStart_.set(first);
  if (first >= 'A' && first <= 'Z') markupStart_.set(first + 32u);
}

int StandardFieldScan::ReadDoctype(const std::string& matchedString) {
  if (matchedString.size() < 9 || StrUtil::CompareNoCaseN(matchedString.c_str(), "<!DOCTYPE", 9) != 0) return 0;
  std::string doctype = UpperText(matchedString.data(), std::strlen(matchedString.c_str()));
  lexer().AddKeyword(doctype.c_str(), stdcode::kDoctype, 0);
  NoteMarkup(doctype.c_str());
  Expect(stdcode::kDoctype, "Expected <!doctype declaration");
  return 1;
}

int32_t StandardFieldScan::ResolveKnown(int32_t tag) {
  if (!fieldMap_) return kBodyTag;
  std::string text(TextStart(), static_cast<size_t>(TextLength()));
  if (tag == kNoTag) {
    tag = fieldMap_->NewTag(kTextValue, kIndexFields, 1, 0);
    if (tag == kNoTag) return kBodyTag;  // the map cannot grow
    fieldMap_->DeclareName(tag, text.c_str(), static_cast<int32_t>(text.size()));
    if (std::ostream* out = Trace(GoalMode))
      *out << "StandardFieldScan::ScanWord : Added lazy minted field " << text << " with tag " << tag << '\n';
  } else if (tag < kNoTag && !fieldMap_->GetTagInfo(tag)) {
    DeclareStandardTag(fieldMap_, tag);
    if (std::ostream* out = Trace(GoalMode))
      *out << "StandardFieldScan::ScanWord : Adding lazy field " << text << " with tag " << tag << '\n';
  }
  return tag;
}

int32_t StandardFieldScan::ResolveLazy(StdLazyField* lazy) {
  if (lazy->resolvedTag != 0) return lazy->resolvedTag;
  if (!fieldMap_) return lazy->resolvedTag = kBodyTag;
  const std::string& name = lazy->name;
  int32_t tag = fieldMap_->GetTag(name.c_str());
  if (tag == kNoTag) {
    tag = fieldMap_->NewTag(lazy->valueType, lazy->fieldPlan, 1, lazy->parseOptions);
    if (tag == kNoTag) {
      tag = kBodyTag;
    } else {
      fieldMap_->DeclareName(tag, name.c_str(), static_cast<int32_t>(name.size()));
      if (std::ostream* out = Trace(GoalMode))
        *out << "StandardFieldScan::ScanWord : Added lazy new field " << name << " with tag " << tag << '\n';
    }
  } else if (const uint32_t* info = fieldMap_->GetTagInfo(tag); !info) {
    if (std::ostream* out = Trace(GoalMode))
      *out << "Field \"" << name << "\" registered but not defined -- adding tag definitions from scan definition file\n";
    fieldMap_->DeclareTag(tag, lazy->valueType, lazy->fieldPlan, 1, lazy->parseOptions);
  } else {
    if (FieldMap::FieldPlan(info[0]) != lazy->fieldPlan || FieldMap::ValueType(info[0]) != lazy->valueType ||
        !FieldMap::IsRecorded(info[0])) {
      if (std::ostream* out = Trace(GoalMode))
        *out << "Field \"" << name
             << "\" defined with multiple field types or plans -- field will be processed using first type and/or "
                "plan defined\n";
    }
    if (fieldMap_->DescriptionWidth() == 8 && info[1] != lazy->parseOptions) {
      if (std::ostream* out = Trace(GoalMode))
        *out << "Field \"" << name
             << "\" defined with multiple sets of parse options -- field will be processed using first set of "
                "parse options defined\n";
    }
  }
  lazy->resolvedTag = tag;
  return tag;
}

ScanToken StandardFieldScan::ScanWord(Preprocessor* consumer) {
  for (;;) {
    int32_t code = NextToken();
    int32_t field;
    if (code == lexcode::kDocumentStart) {
      fieldCode = kBodyTag;
      return ScanToken::StartDoc;
    }
    if (code == stdcode::kKnownField) {
      field = ResolveKnown(static_cast<int32_t>(lexer().TokenArgument()));
    } else if (code == stdcode::kLazyField) {
      field = ResolveLazy(reinterpret_cast<StdLazyField*>(lexer().TokenArgument()));
    } else {
      ScanToken result;
      if (ProcessToken(consumer, code, &result)) return result;
      continue;
    }
    // Later occurrences of the markup are plain field starts.
    std::string markup = UpperText(TextStart(), static_cast<size_t>(TextLength()));
    if (!markup.empty()) lexer().AddKeyword(markup.c_str(), lexcode::kFieldStart, field);
    fieldCode = field;
    return ScanToken::StartField;
  }
}

}  // namespace orvane
