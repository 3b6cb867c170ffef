/*
 * Picks and builds the field scanner for an input stream. When the kind is left open, the first
 * tokens of the input decide it, the stream is put back where it stood, and the scanner built next
 * reads the same text again. An opening that is not recognised counts as standard, and if the
 * standard scanner cannot be made either, BadDataFormatException carries the source name to the
 * caller. Two program options are bound to static variables, so their settings are shared by the
 * whole process.
 */
#include "nlp/scansel.h"

#include <cstdlib>
#include <ostream>

#include "nlp/engfscan.h"
#include "nlp/linefscan.h"
#include "nlp/newsfscan.h"
#include "nlp/siffscan.h"
#include "nlp/stdfscan.h"
#include "nlp/strfscan.h"
#include "ovkit/lexor.h"
#include "ovkit/strutil.h"
#include "ovpol/options.h"

namespace orvane {

namespace {

// Token codes of the format keywords.
namespace fmt {
constexpr int32_t kMarkupOpen = 300;  // "<!"
constexpr int32_t kDoctype = 301;
constexpr int32_t kNewsType = 302;
constexpr int32_t kCIAType = 303;
constexpr int32_t kBackslashStar = 304;
constexpr int32_t kMedline = 305;
constexpr int32_t kBRS = 306;
constexpr int32_t kSIF = 307;
}  // namespace fmt

}  // namespace

int32_t NLPUtil::Format = NLPUtil::kPick;
const char* NLPUtil::StringVal = "";
// The null word ends the table. kStandard has no word here, so it is reached by detection or by a
// caller that passes the kind itself.
const EnvWord NLPUtil::kFormatWords[] = {{"Pick", kPick},   {"Orvane", kOV},  {"BRS", kBRS},
                                         {"SGML", kNews},   {"string", kString}, {"CIA", kCIA},
                                         {"MedLine", kMedline}, {"SIF", kSIF}, {nullptr, 0}};
// Dynamic initialisation within one source file follows the order of definition, so the variables
// and the word table stay above the options that take their addresses.
EnumProgramOption NLPUtil::FormatOption(0, "Format", NLPUtil::kPick, &NLPUtil::Format, NLPUtil::kFormatWords);
StringProgramOption NLPUtil::StringValOption(0, "StringVal", "", &NLPUtil::StringVal);
ProgramOption* const NLPUtil::kOptions[] = {&NLPUtil::FormatOption, &NLPUtil::StringValOption, nullptr};

// BadDataFormatException

NLPUtil::BadDataFormatException::BadDataFormatException(const char* fileName)
    : Exception(nullptr, "NLPUtil::BadDataFormatException"),
      fileName_(fileName ? StrUtil::Duplicate(fileName) : nullptr) {}

// Each copy duplicates the name, because every destructor frees its own; sharing the pointer would
// free it twice once a thrown copy dies.
NLPUtil::BadDataFormatException::BadDataFormatException(const BadDataFormatException& other)
    : Exception(other), fileName_(other.fileName_ ? StrUtil::Duplicate(other.fileName_) : nullptr) {}

NLPUtil::BadDataFormatException::~BadDataFormatException() { std::free(fileName_); }

void NLPUtil::BadDataFormatException::PrintOn(std::ostream& out) const {
  out << "The input file ";
  // Without a name the sentence still reads correctly: "The input file is in an unknown format."
  if (fileName_) out << '"' << fileName_ << "\" ";
  out << "is in an unknown format.\n    Check your DataPath and FormatDefFile preferences.";
}

// NLPUtil

FieldScan* NLPUtil::CreateFieldScan(std::istream* input, const char* sourceName, int skipNumbers,
                                    FieldMap* fieldMap, int keepPositions) {
  // MakeScanner takes the field map before skipNumbers, the reverse of this method's own parameter
  // order.
  return MakeScanner(DeduceFieldScanType(input, sourceName), input, sourceName, fieldMap, skipNumbers,
                     keepPositions);
}

int32_t NLPUtil::DeduceFieldScanType(std::istream* input, const char* sourceName) {
  std::streambuf* sb = input ? input->rdbuf() : nullptr;
  // With no stream or no buffer there is nothing to look at, so the answer is kStandard.
  if (!sb) return kStandard;
  input->clear();
  // The position is -1 when the buffer cannot report one; the restore at the end allows for that.
  std::streampos start = sb->pubseekoff(0, std::ios::cur, std::ios::in);
  int32_t kind = kStandard;
  {
    // The inner block destroys this lexer before the stream is moved back, so it cannot read on
    // after the rewind.
    Lexor lexor(new Scanner(input, sourceName), 1, 256, &LexicalClasses::Default(), nullptr);
    static const struct {
      const char* text;
      int32_t code;
    } kKeywords[] = {
        {"<!", fmt::kMarkupOpen},      {"DOCTYPE", fmt::kDoctype},   {"Orvane", fmt::kNewsType},
        {"ORVANECIA", fmt::kCIAType},  {"\\*", fmt::kBackslashStar}, {"\\* MEDLINE", fmt::kMedline},
        {"*** BRS", fmt::kBRS},        {"..", fmt::kBRS},            {"0202", fmt::kSIF},
    };
    // "\*" is also the start of "\* MEDLINE", so telling kOV from kMedline depends on the lexer
    // reporting the longer keyword when both fit.
    for (const auto& k : kKeywords) lexor.AddKeyword(k.text, k.code, 0);
    switch (lexor.NextToken(0)) {
      case fmt::kMarkupOpen:
        if (lexor.NextToken(0) == fmt::kDoctype) {
          int32_t name = lexor.NextToken(0);
          // "<!DOCTYPE Orvane" gives kNews and "<!DOCTYPE ORVANECIA" gives kCIA; a doctype with
          // another name leaves kStandard.
          if (name == fmt::kNewsType) kind = kNews;
          if (name == fmt::kCIAType) kind = kCIA;
        }
        break;
      case fmt::kBackslashStar:
        kind = kOV;
        break;
      case fmt::kMedline:
        kind = kMedline;
        break;
      case fmt::kBRS:
        kind = kBRS;
        break;
      case fmt::kSIF:
        kind = kSIF;
        break;
      default:
        break;
    }
  }
  // A short input may have been read to its end, and the end-of-file state left behind would stop
  // the real scanner from reading.
  input->clear();
  sb->pubseekpos(start != std::streampos(-1) ? start : std::streampos(0), std::ios::in);
  return kind;
}

FieldScan* NLPUtil::MakeScanner(int32_t kind, std::istream* input, const char* sourceName, FieldMap* fieldMap,
                                int skipNumbers, int keepPositions) {
  // Detection never yields kString, so that case is reached only when the caller asks for it.
  if (kind == kPick) kind = DeduceFieldScanType(input, sourceName);
  switch (kind) {
    case kStandard:
      // Create may return null, which here means that the input does not suit the standard scanner
      // either.
      if (FieldScan* scan = StandardFieldScan::Create(input, sourceName, skipNumbers, keepPositions, fieldMap))
        return scan;
      RaiseAt<BadDataFormatException>("nlputil", "1062", sourceName);
    case kOV:
      return new OVFieldScan(input, sourceName, skipNumbers, keepPositions);
    case kBRS:
      return new BRSFieldScan(input, sourceName, skipNumbers, keepPositions, fieldMap);
    case kNews:
      return new NewsFieldScan(input, sourceName, skipNumbers, keepPositions);
    case kString: {
      const char* text = nullptr;
      // A nonzero result from the lookup counts as failure, as do a null and an empty text.
      if (Environment::LookupValue("StringVal", &text) || !text || !*text)
        FatalError("No StringVal given for Format=string");
      return NewPlainStringScan(StrUtil::DuplicateLower(text), 1, 4, skipNumbers, 0);
    }
    case kCIA:
      return new CIAFieldScan(input, sourceName, skipNumbers, keepPositions, fieldMap);
    case kMedline:
      return new MedlineFieldScan(input, sourceName, skipNumbers, keepPositions, fieldMap);
    case kSIF:
      return new SIFFieldScan(input, sourceName, skipNumbers, keepPositions, fieldMap);
    default:
      FatalError("NLPUTIL::MakeScanner given Bad FieldScanType");
  }
}

// Apart from "standard", the names match the words of kFormatWords. kPick has no case of its own,
// since it stands for a choice not yet made.
const char* NLPUtil::KindName(int32_t kind) {
  switch (kind) {
    case kStandard: return "standard";
    case kOV: return "Orvane";
    case kBRS: return "BRS";
    case kNews: return "SGML";
    case kString: return "string";
    case kCIA: return "CIA";
    case kMedline: return "MedLine";
    case kSIF: return "SIF";
    default: return "unknown";
  }
}

}  // namespace orvane
