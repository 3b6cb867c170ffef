// Lexicon construction by name: the built-in recognisers, compiled lexicons held in memory or
// read through the page cache, and pattern lexicons; and the files those lexicons read.
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "lexicon/compiledlex.h"
#include "lexicon/langspec.h"
#include "lexicon/recognisers.h"
#include "morpher/pmlexicon.h"
#include "nlp/scansel.h"
#include "ovkit/backingstore.h"
#include "ovkit/environment.h"
#include "ovkit/filename.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "ovkit/path.h"
#include "ovkit/tagset.h"

namespace orvane {

namespace {

TraceModule& Module() {
  static TraceModule module("NLPUtil");
  return module;
}

// Gives null when nothing is to be written in that mode, so callers test the stream before
// building a message.
std::ostream* Trace(uint32_t mode) { return Module()->Stream(mode); }

// The files of cached and pattern lexicons, closed by Cleanup.
std::vector<OSFile*>& OpenFiles() {
  // The list owns the files. A lexicon that goes on reading must have its file here, because
  // nothing else closes it.
  static std::vector<OSFile*> files;
  return files;
}

struct BuiltIn {
  const char* name;
  int32_t kind;
};
// These names are compared exactly and before any file search, so a compiled lexicon file called
// dates.clx cannot be reached under the name "dates".
constexpr BuiltIn kBuiltIns[] = {{"dates", NLPUtil::kDateLexicon},
                                 {"ordinal", NLPUtil::kOrdinalLexicon},
                                 {"integer", NLPUtil::kIntegerLexicon},
                                 {"alphanum", NLPUtil::kAlphaNumericLexicon},
                                 {"caliber", NLPUtil::kCaliberLexicon}};

void CopyOut(char* pathOut, const char* text) {
  if (pathOut) std::strcpy(pathOut, text);
}

const char* DefaultName(LanguageSpec* language) {
  // A language may have fewer categories than its default index implies: index 5 with 4 categories
  // gives an empty name instead of a read past the table.
  const int32_t d = language->defaultCategory;
  return d < language->CategoryCount() ? language->categories->At(d) : "";
}

// The category of that name, else the default category with the warning.
uint8_t LanguageCategory(LanguageSpec* language, const char* name) {
  int32_t index;
  if (language->categories->Find(name, &index)) return static_cast<uint8_t>(index);
  if (std::ostream* out = Trace(WarningMode))
    *out << "Warning: Language does not define category '" << name << "'.\n         Using default category \""
         << DefaultName(language) << "\" instead." << std::endl;
  return language->defaultCategory;
}

void Note(uint32_t mode, const std::string& text) {
  if (std::ostream* out = Trace(mode)) *out << text;
}

Lexicon* PatternLexicon(const char* name, const Path* directory, LanguageSpec* language, LRUCache* cache,
                        int32_t pageSize) {
  // Held by unique pointers until the lexicon stands, so an exception at any step closes the files
  // opened so far.
  std::unique_ptr<OSFile> rules, words, temporary;
  try {
    FileNameBuffer rulesName, wordsName;
    rulesName.Find(*directory, (std::string(name) + ".cpm").c_str());
    wordsName.Find(*directory, (std::string(name) + ".cpl").c_str());
    rules = std::make_unique<OSFile>(rulesName.text, 0, 0);
    words = std::make_unique<OSFile>(wordsName.text, 0, 0);
  } catch (const FileException&) {
    Note(WarningMode, std::string(" unable to load lexicon ") + name + " : not found.");
    throw CouldNotFindResourceException("lexicon", name, directory);
  }
  // Made outside the try block, so trouble with the temporary file is not reported as a missing
  // lexicon.
  temporary = std::make_unique<OSFile>();
  std::unique_ptr<PMLexicon> lexicon;
  {
    // The inner block ends the store before rules.reset() deletes the file beneath it. The rules
    // are needed only while the lexicon is being built.
    BackingStore store(rules.get());
    Note(GoalMode, std::string("Loading PM lexicon ") + name + "...");
    lexicon = std::make_unique<PMLexicon>(language, store, words.get(), temporary.get(), cache, pageSize);
  }
  rules.reset();
  // The word lexicon keeps its store on the words file until Cleanup, as does the cache on
  // the temporary file.
  OpenFiles().push_back(words.release());
  OpenFiles().push_back(temporary.release());
  return lexicon.release();
}

}  // namespace

int32_t NLPUtil::DetermineLexiconNames(const char* name, const Path* directory, FileNameBuffer* nameBuffer,
                                       char* pathOut) {
  // A built-in name is its own path, and nameBuffer stays untouched. Other names get the
  // extension, so "core" is searched as core.clx, and a missing file raises from Find.
  for (const BuiltIn& b : kBuiltIns)
    if (name && std::strcmp(name, b.name) == 0) {
      CopyOut(pathOut, name);
      return b.kind;
    }
  FileNameBuffer own;
  FileNameBuffer* buffer = nameBuffer ? nameBuffer : &own;
  const std::string file = std::string(name ? name : "") + ".clx";
  std::unique_ptr<Path> here;
  // The unique pointer outside the condition keeps the substitute path alive until Find has used
  // it.
  if (!directory) directory = (here = std::make_unique<Path>(".", NoCheck)).get();
  buffer->Find(*directory, file.c_str());
  CopyOut(pathOut, buffer->text);
  return kCompiledLexicon;
}

Lexicon* NLPUtil::InstantiateLexicon(int32_t kind, const char* path, const char* name, const Path* directory,
                                     int32_t useFast, LanguageSpec* language, LRUCache* pageCache, int32_t pageSize,
                                     int32_t printNormalForms) {
  // The built-in recognisers read no file, so path, directory, cache and page size do not matter
  // for them.
  switch (kind) {
    case kDateLexicon:
      return MakeDateLexicon(language);
    case kOrdinalLexicon:
      return MakeOrdinalLexicon(language);
    case kIntegerLexicon:
      return MakeIntegerLexicon(language);
    case kAlphaNumericLexicon:
      return MakeAlphaNumericLexicon(language);
    case kCaliberLexicon:
      return MakeCaliberLexicon(language);
    default:
      break;
  }
  Lexicon* lexicon = nullptr;
  if (kind == kCompiledLexicon) {
    auto file = std::make_unique<OSFile>(path, 0, 0);
    if (useFast) {
      Note(GoalMode, std::string("Loading FAST lexicon ") + path + "...");
      // A fast lexicon is complete once built, and its file is closed at once. If memory runs out,
      // lexicon is still null and the file still open, so the cached form below takes over with
      // the same file. Other exceptions go on to the caller.
      try {
        lexicon = new FastLexicon(language, file.get(), printNormalForms);
        file.reset();
      } catch (const std::bad_alloc&) {
        Note(WarningMode, std::string(" unable to load fast lexicon ") + path + " : memory exhausted.");
      }
    }
    if (!lexicon) {
      Note(GoalMode, std::string("Loading CACHED lexicon ") + path + "...");
      lexicon = new CachedLexicon(language, pageCache, file.get(), printNormalForms);
      // The cached lexicon keeps reading pages from this file, so the file moves to the list and
      // stays open until Cleanup.
      OpenFiles().push_back(file.release());
    }
  } else {
    std::unique_ptr<Path> here;
    // Pattern lexicons look up their two files by name in the directory; path is not used for
    // them.
    if (!directory) directory = (here = std::make_unique<Path>(".", NoCheck)).get();
    lexicon = PatternLexicon(name ? name : "", directory, language, pageCache, pageSize);
  }
  if (std::ostream* out = Trace(GoalMode)) *out << "done." << std::endl;
  return lexicon;
}

Lexicon* NLPUtil::CreateLexicon(const char* name, const Path* directory, int32_t useFast, LanguageSpec* language,
                                LRUCache* pageCache, int32_t pageSize, int32_t printNormalForms) {
  FileNameBuffer buffer;
  const int32_t kind = DetermineLexiconNames(name, directory, &buffer, nullptr);
  // The path points into the local buffer, which lasts until InstantiateLexicon has returned.
  const char* path = kind == kCompiledLexicon ? buffer.text : name;
  return InstantiateLexicon(kind, path, name, directory, useFast, language, pageCache, pageSize, printNormalForms);
}

// An option that is set names the category, otherwise defaultName does. With DateCat unset, "date"
// is looked up and its index returned; a name the language does not know gives the default
// category and a warning, not an error.
int32_t NLPUtil::GetCategory(const char* option, const char* defaultName, LanguageSpec* language) {
  const char* name = nullptr;
  // LookupValue returns 0 when the option was found; a null value is treated like a missing
  // option.
  if (Environment::LookupValue(option, &name) != 0 || !name) name = defaultName;
  int32_t index;
  if (language->categories->Find(name, &index)) return index;
  if (std::ostream* out = Trace(WarningMode))
    *out << "Warning: " << option << " \"" << name << "\" is unknown.\n         Using default category \""
         << DefaultName(language) << "\" instead." << std::endl;
  return language->defaultCategory;
}

Lexicon* NLPUtil::MakeDateLexicon(LanguageSpec* language) {
  Note(GoalMode, "Using date recognizer.\n");
  const auto category = static_cast<uint8_t>(GetCategory("DateCat", "date", language));
  return new DateLexicon(language, category, 0);
}

// Takes two categories, each with its own option and fallback name. The number category is the one
// the integer recogniser uses too, so NumberCat changes both.
Lexicon* NLPUtil::MakeOrdinalLexicon(LanguageSpec* language) {
  Note(GoalMode, "Using ordinal recognizer.\n");
  const auto ordinal = static_cast<uint8_t>(GetCategory("OrdinalCat", "ord", language));
  const auto number = static_cast<uint8_t>(GetCategory("NumberCat", "num", language));
  return new OrdinalLexicon(language, ordinal, number);
}

Lexicon* NLPUtil::MakeIntegerLexicon(LanguageSpec* language) {
  Note(GoalMode, "Using integer recognizer.\n");
  return new IntegerLexicon(language, static_cast<uint8_t>(GetCategory("NumberCat", "num", language)));
}

// The category name is fixed here, with no option to change it; a language without it gets its
// default category.
Lexicon* NLPUtil::MakeAlphaNumericLexicon(LanguageSpec* language) {
  Note(GoalMode, "Using alphanumeric recognizer.\n");
  return new AlphaNumericLexicon(language, LanguageCategory(language, "unknown"));
}

Lexicon* NLPUtil::MakeCaliberLexicon(LanguageSpec* language) {
  Note(GoalMode, "Using caliber recognizer.\n");
  return new CaliberLexicon(language, LanguageCategory(language, "caliber"));
}

// Call this only after the lexicons built on these files have been deleted, as ReleaseAll does.
// The list is emptied, so a second call does nothing.
void NLPUtil::Cleanup() {
  std::vector<OSFile*>& files = OpenFiles();
  for (OSFile* f : files) delete f;
  files.clear();
}

int32_t NLPUtil::OpenFileCount() { return static_cast<int32_t>(OpenFiles().size()); }

}  // namespace orvane
