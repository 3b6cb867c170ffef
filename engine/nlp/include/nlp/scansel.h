// Choosing the field scanner of an input: the format is deduced from the input's first
// tokens and the matching scanner is built; what no built-in format fits is read through the
// format definition file, and an input that fits no definition either is reported as being
// in an unknown format.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <istream>

#include "ovkit/api.h"
#include "ovkit/environment.h"
#include "ovkit/exception.h"

namespace orvane {

class FieldMap;
class FieldScan;
class FileNameBuffer;
class LanguageSpec;
class Lexicon;
class LRUCache;
class Path;
class ProgramOption;
class EnumProgramOption;
class StringProgramOption;

class ORV_API NLPUtil {
 public:
  // Scanner kinds; kPick asks for deduction.
  enum FieldScanType : int32_t {
    kPick = 0,
    kStandard = 1,
    kOV = 2,
    kBRS = 3,
    kNews = 4,
    kString = 5,
    kCIA = 6,
    kMedline = 7,
    kSIF = 8,
  };

  class ORV_API BadDataFormatException : public Exception {
   public:
    explicit BadDataFormatException(const char* fileName);
    BadDataFormatException(const BadDataFormatException& other);
    ~BadDataFormatException() override;
    void Print(std::ostream& out) const override { PrintOn(out); }
    void PrintOn(std::ostream& out) const;
    const char* FileName() const { return fileName_; }

   private:
    char* fileName_;
  };

  // Always deduces the kind (the Format option is not consulted).
  static FieldScan* CreateFieldScan(std::istream* input, const char* sourceName, int skipNumbers, FieldMap* fieldMap,
                                    int keepPositions);
  // The kind of the input by its first tokens; the input is put back at its start.
  static int32_t DeduceFieldScanType(std::istream* input, const char* sourceName);
  // kPick deduces first. A format-definition input that fits no definition raises
  // BadDataFormatException; kString without a StringVal text and unknown kinds are fatal.
  static FieldScan* MakeScanner(int32_t kind, std::istream* input, const char* sourceName, FieldMap* fieldMap,
                                int skipNumbers, int keepPositions);
  // A short name of a kind, for listings.
  static const char* KindName(int32_t kind);

  // "Format": the kind a program asks for (default "Pick"); "StringVal": the text of kind 5.
  static int32_t Format;
  static const char* StringVal;
  static const EnvWord kFormatWords[];
  static EnumProgramOption FormatOption;
  static StringProgramOption StringValOption;
  // Both options, ended by null.
  static ProgramOption* const kOptions[];

  // Lexicon construction; defined in the morpher library, which holds the lexicons.
  enum LexiconKind : int32_t {
    kCompiledLexicon = 1,
    kDateLexicon = 2,
    kOrdinalLexicon = 3,
    kIntegerLexicon = 4,
    kAlphaNumericLexicon = 5,
    kCaliberLexicon = 6,
    kPatternLexicon = 7,  // no name selects it: InstantiateLexicon builds it when asked
  };
  // A built-in recogniser name gives its kind and the name as the path; any other name the
  // full name of "<name>.clx" along the directory's path (a missing file raises its error).
  static int32_t DetermineLexiconNames(const char* name, const Path* directory, FileNameBuffer* nameBuffer,
                                       char* pathOut);
  // Null when no lexicon could be made.
  static Lexicon* InstantiateLexicon(int32_t kind, const char* path, const char* name, const Path* directory,
                                     int32_t useFast, LanguageSpec* language, LRUCache* pageCache, int32_t pageSize,
                                     int32_t printNormalForms);
  static Lexicon* CreateLexicon(const char* name, const Path* directory, int32_t useFast, LanguageSpec* language,
                                LRUCache* pageCache, int32_t pageSize, int32_t printNormalForms);
  static Lexicon* MakeDateLexicon(LanguageSpec* language);
  static Lexicon* MakeOrdinalLexicon(LanguageSpec* language);
  static Lexicon* MakeIntegerLexicon(LanguageSpec* language);
  static Lexicon* MakeAlphaNumericLexicon(LanguageSpec* language);
  static Lexicon* MakeCaliberLexicon(LanguageSpec* language);
  // The index in the language of the category the option names (else the default name); a
  // name the language lacks gives its default category, with a warning.
  static int32_t GetCategory(const char* option, const char* defaultName, LanguageSpec* language);
  // Closes the files the cached and pattern lexicons read (those lexicons must be gone).
  static void Cleanup();
  // Files held open for lexicons, until Cleanup.
  static int32_t OpenFileCount();
};

}  // namespace orvane
