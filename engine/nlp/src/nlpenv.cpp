// The language options, the settings records and the standard field table.
#include "nlp/nlpenv.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "nlp/fieldmap.h"
#include "ovkit/strutil.h"

namespace orvane {

namespace nlpenv {

namespace {
constexpr int32_t kSubdocMinDefault = 8;
constexpr int32_t kSubdocMaxDefault = 20;
}  // namespace

int32_t ExpectedTerms = 16;
const char* ParseType = "SimplexParse";
int32_t ParseKind = AllSubterms;
int32_t SubtermCoefficient = TermsOnly;
int32_t ParseSkipNumbers = 0;
const char* Language = "";
const char* Lexicons = "";
const char* KorimoDic = "";
const char* JMorphDic = "";
int32_t SpellVarInsensitive = 1;
int32_t EngCaseInsensitive = 1;
int32_t EngMBInsensitive = 1;
int32_t KanaMBInsensitive = 1;
int32_t ParseProperNouns = 1;
int32_t AvoidKatakanaSubterm = 1;
int32_t AvoidNumberSubterm = 1;
int32_t ConvertAdverbToNoun = 1;
int32_t IgnoreUnknownKanji = 0;
int32_t IgnoreUnknownHiragana = 0;
int32_t IgnoreUnknownKatakana = 0;
int32_t IgnoreUnknownAlphabet = 0;
int32_t IgnoreStopwords = 1;
int32_t UseFastLexicon = 0;
int32_t SubdocMin = kSubdocMinDefault;
int32_t SubdocMax = kSubdocMaxDefault;
int32_t SubdocTarget = kSubdocMaxDefault - kSubdocMinDefault;
int32_t DefaultFieldPlan = kIndexFields;
int32_t IgnoreFieldsAltogether = 0;
int32_t IgnoreFieldsByDefault = 0;
const char* FormatDefFile = "stdfscan.def";

const EnvWord kParseKindWords[] = {{"NoSubterms", NoSubterms},
                                   {"SingletonsOnly", SingletonsOnly},
                                   {"AttestedMultiplesOnly", AttestedMultiplesOnly},
                                   {"AllSubterms", AllSubterms},
                                   {nullptr, 0}};
const EnvWord kSubtermCoefficientWords[] = {{"TermsOnly", TermsOnly},
                                            {"TermsAndAttestedMultiples", TermsAndAttestedMultiples},
                                            {"AllSubterms", AllSubtermsCoefficient},
                                            {nullptr, 0}};
const EnvWord kFieldPlanWords[] = {
    {"IndexFields", kIndexFields}, {"AtomizeFields", kAtomizeFields}, {"IgnoreFields", kIgnoreFields}, {nullptr, 0}};
const EnvWord kParseTypeWords[] = {{"SimplexParse", static_cast<int32_t>(SimplexParse)},
                                   {"ComplexParse", static_cast<int32_t>(ComplexParse)},
                                   {"ParseAdjectives", static_cast<int32_t>(ParseAdjectives)},
                                   {"ParseAdverbs", static_cast<int32_t>(ParseAdverbs)},
                                   {"ParseVerbs", static_cast<int32_t>(ParseVerbs)},
                                   {"ParsePrepositions", static_cast<int32_t>(ParsePrepositions)},
                                   {"ParseConjunctions", static_cast<int32_t>(ParseConjunctions)},
                                   {"ConstituentTagged", static_cast<int32_t>(ConstituentTagged)},
                                   {nullptr, 0}};

#define ORV_FLAG(name, description, yes, no) \
  FlagProgramOption name##Option(0, #name, description, yes, no, name, &name)

LongProgramOption ExpectedTermsOption(0, "ExpectedTerms", ExpectedTerms, &ExpectedTerms);
StringProgramOption ParseTypeOption('T', "ParseType", ParseType, &ParseType);
EnumProgramOption ParseKindOption('K', "ParseKind", ParseKind, &ParseKind, kParseKindWords);
EnumProgramOption SubtermCoefficientOption(0, "SubtermCoefficient", SubtermCoefficient, &SubtermCoefficient,
                                           kSubtermCoefficientWords);
ORV_FLAG(ParseSkipNumbers, "Skip numbers when parsing (e.g. during queries)", "skip numbers", "keep numbers");
StringProgramOption LanguageOption(0, "Language", Language, &Language);
StringProgramOption LexiconsOption(0, "Lexicons", Lexicons, &Lexicons);
StringProgramOption KorimoDicOption(0, "KorimoDic", KorimoDic, &KorimoDic);
StringProgramOption JMorphDicOption(0, "JMorphDic", JMorphDic, &JMorphDic);
ORV_FLAG(SpellVarInsensitive, "Change morphemes to their normalized form.", "yes", "no");
ORV_FLAG(EngCaseInsensitive, "Normalize alphabet of upper case to lower case", "yes", "no");
ORV_FLAG(EngMBInsensitive, "Normalize alphabet of single byte to multi byte", "yes", "no");
ORV_FLAG(KanaMBInsensitive, "Normalize katakana of single byte to multi byte", "yes", "no");
ORV_FLAG(ParseProperNouns, "Parse proper nouns", "yes", "no");
ORV_FLAG(AvoidKatakanaSubterm, "Avoid break katakana into subterm", "yes", "no");
ORV_FLAG(AvoidNumberSubterm, "Avoid break number into subterm", "yes", "no");
ORV_FLAG(ConvertAdverbToNoun, "Convert adverb to noun", "yes", "no");
ORV_FLAG(IgnoreUnknownKanji, "Ignore Unknown Kanji", "yes", "no");
ORV_FLAG(IgnoreUnknownHiragana, "Ignore Unknown Hiragana", "yes", "no");
ORV_FLAG(IgnoreUnknownKatakana, "Ignore Unknown Katakana", "yes", "no");
ORV_FLAG(IgnoreUnknownAlphabet, "Ignore Unknown Alphabet", "yes", "no");
ORV_FLAG(IgnoreStopwords, "Ignore Stopwords", "yes", "no");
FlagProgramOption UseFastLexiconOption('F', "UseFastLexicon", "Don't cache the core morphological lexicon", "yes",
                                       "no", UseFastLexicon, &UseFastLexicon);
LongProgramOption SubdocMinOption(0, "SubdocMin", SubdocMin, &SubdocMin);
LongProgramOption SubdocMaxOption(0, "SubdocMax", SubdocMax, &SubdocMax);
LongProgramOption SubdocTargetOption(0, "SubdocTarget", SubdocTarget, &SubdocTarget);
EnumProgramOption DefaultFieldPlanOption(0, "DefaultFieldPlan", DefaultFieldPlan, &DefaultFieldPlan,
                                         kFieldPlanWords);
ORV_FLAG(IgnoreFieldsAltogether, "Do not record fields in db at all", "ignore fields", "record fields");
ORV_FLAG(IgnoreFieldsByDefault, "Do not record unknown fields", "ignore unknown fields", "record unknown fields");
StringProgramOption FormatDefFileOption(0, "FormatDefFile", FormatDefFile, &FormatDefFile);

#undef ORV_FLAG

ProgramOption* const kOptions[] = {
    &ExpectedTermsOption,        &ParseTypeOption,          &ParseKindOption,
    &SubtermCoefficientOption,   &ParseSkipNumbersOption,   &LanguageOption,
    &LexiconsOption,             &KorimoDicOption,          &JMorphDicOption,
    &SpellVarInsensitiveOption,  &EngCaseInsensitiveOption, &EngMBInsensitiveOption,
    &KanaMBInsensitiveOption,    &ParseProperNounsOption,   &AvoidKatakanaSubtermOption,
    &AvoidNumberSubtermOption,   &ConvertAdverbToNounOption, &IgnoreUnknownKanjiOption,
    &IgnoreUnknownHiraganaOption, &IgnoreUnknownKatakanaOption, &IgnoreUnknownAlphabetOption,
    &IgnoreStopwordsOption,      &UseFastLexiconOption,     &SubdocMinOption,
    &SubdocMaxOption,            &SubdocTargetOption,       &DefaultFieldPlanOption,
    &IgnoreFieldsAltogetherOption, &IgnoreFieldsByDefaultOption, &FormatDefFileOption,
    nullptr};

bool IsJapaneseOnlyOption(const char* name) {
  static const char* const kNames[] = {
      "KorimoDic", "JMorphDic", "SpellVarInsensitive", "EngCaseInsensitive", "EngMBInsensitive",
      "KanaMBInsensitive", "ParseProperNouns", "AvoidKatakanaSubterm", "AvoidNumberSubterm",
      "ConvertAdverbToNoun", "IgnoreUnknownKanji", "IgnoreUnknownHiragana", "IgnoreUnknownKatakana",
      "IgnoreUnknownAlphabet", "IgnoreStopwords", "StatsRoot", "RouteSkipNumbers", "RouteScoringMode",
      "RouteWorkingSetSize", "RouteNormalizeOn", "RouteAvoidDocIDF", "SortMatchesByScore",
      "IgnoreThesaurusRanking", "FeedbackSubdocCount", "FeedbackRankingThreshold",
      "PositiveFeedbackDefaultCoefficient", "NegativeFeedbackDefaultCoefficient"};
  if (!name) return false;
  for (const char* n : kNames)
    if (std::strcmp(n, name) == 0) return true;
  return false;
}

}  // namespace nlpenv

int32_t LookupWordValue(const char* word, const EnvWord* table) {
  if (!word || !table) return 0;
  for (const EnvWord* w = table; w->word; ++w)
    if (StrUtil::CompareNoCase(w->word, word) == 0) return w->value;
  return 0;
}

uint32_t ParseTypeBits(const char* text) {
  if (!text) text = nlpenv::ParseType;
  if (!text) return 0;
  uint32_t bits = 0;
  std::string rest(text);  // the caller's text stays as it is
  size_t start = 0;
  for (;;) {
    size_t colon = rest.find(':', start);
    std::string word = rest.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    bits |= static_cast<uint32_t>(LookupWordValue(word.c_str(), nlpenv::kParseTypeWords));
    if (colon == std::string::npos) return bits;
    start = colon + 1;
  }
}

void GetParseSettings(ParseSettings* s) {
  s->expectedTerms = nlpenv::ExpectedTerms;
  s->parseKind = nlpenv::ParseKind;
  s->subtermCoefficient = nlpenv::SubtermCoefficient;
  s->parseOptions = ParseTypeBits(nlpenv::ParseType) | (nlpenv::ParseSkipNumbers ? 0u : kKeepNumbersBit);
  s->termStrings = nullptr;
  s->extra = nullptr;
}

void GetQuerySettings(QuerySettings* s) {
  s->scoringMode = dbenv::ScoringMode;
  s->workingSetSize = dbenv::WorkingSetSize;
  s->resultOption = 0;
  s->normalize = dbenv::NormalizeOff ? 0 : 1;
  s->avoidDocIDF = dbenv::AvoidDocIDF;
  s->timeOut = dbenv::TimeOut;
}

void GetSubdocLimits(int enabled, int32_t* minimum, int32_t* maximum, int32_t* target) {
  if (!enabled) return;
  if (*minimum == -1) *minimum = nlpenv::SubdocMin;
  if (*maximum == -1) *maximum = nlpenv::SubdocMax;
  if (*target == -1) {
    int32_t value;
    if (Environment::LookupValue("SubdocTarget", &value) == 0) {
      nlpenv::SubdocTarget = value;
      *target = value;
    } else {
      *target = *maximum - *minimum;
    }
  }
}

const StandardField kStandardFields[] = {
    {1, 0, 256, 1, 0, "title"},
    {2, 0, 256, 1, 0, "author"},
    {3, 0, 256, 1, 0, "abstract"},
    {17, 0, 256, 1, 0, "lead"},
    {4, 0, 256, 1, 0, "body"},
    {5, 0, 256, 1, 0, "editor"},
    {18, 0, 256, 1, 0, "caption"},
    {6, 0, 768, 0, 0, "organization"},
    {7, 0, 768, 0, 0, "publisher"},
    {8, 3, 512, 1, 0, "pubdate"},
    {9, 0, 768, 0, 0, "keywords"},
    {10, 1, 512, 1, 0, "id"},
    {14, 1, 512, 0, 0, "zip"},
    {21, 0, 768, 1, 0, "table of contents"},
    {22, 0, 256, 1, 0, "table of contents item"},
    {23, 0, 768, 1, 0, "table of contents parent"},
    {24, 0, 768, 1, 0, "base directory"},
    {25, 0, 768, 1, 0, "page number"},
    {26, 0, 768, 1, 0, "page image"},
    {27, 3, 512, 1, 0, "document date"},
    {28, 0, 768, 1, 0, "displaytitle"},
    {29, 0, 256, 1, 0, "indexeddest"},
    {30, 0, 1024, 1, 0, "cleareddest"},
    {31, 0, 1024, 1, 0, "sourcefile"},
    {32, 0, 768, 0, 0, "copyright"},
    {33, 0, 768, 0, 0, "type"},
    {34, 0, 1024, 1, 0, "subject"},
    {35, 0, 1024, 1, 0, "person"},
    {36, 0, 1024, 1, 0, "place"},
    {37, 0, 1024, 1, 0, "thing"},
    {38, 0, 1024, 1, 0, "org"},
    {39, 0, 256, 1, 0, "Protocol"},
    {40, 0, 256, 1, 0, "Host"},
    {41, 0, 256, 1, 0, "File"},
    {42, 3, 512, 1, 0, "CreatedDate"},
    {43, 0, 256, 1, 0, "LastSavedBy"},
    {44, 1, 512, 1, 0, "ModifiedCount"},
    {45, 1, 512, 1, 0, "EditingTime"},
    {46, 3, 512, 1, 0, "LastPrintedDate"},
    {47, 0, 256, 1, 0, "LastPrintedBy"},
    {48, 0, 256, 1, 0, "PaperSize"},
    {49, 0, 256, 1, 0, "Keywordt"},
    {50, 1, 512, 1, 0, "_LastSavedtm"},
    {51, 1, 512, 1, 0, "_Size"},
    {52, 0, 256, 1, 0, "_URL"},
    {53, 0, 512, 1, 0, "atomtoc"},
    {54, 0, 512, 1, 0, "atom author"},
    {55, 0, 512, 1, 0, "atomfoo"},
    {kNoTag, 0, 0, 0, 0, nullptr},
};

namespace {
void DeclareRow(FieldMap* map, const StandardField& row) {
  map->DeclareTag(row.tag, row.valueType, row.fieldPlan, row.recorded, row.parseOptions);
  if (row.name) map->DeclareName(row.tag, row.name, 0);
}
}  // namespace

void DeclareStandardTag(FieldMap* map, int32_t tag) {
  for (const StandardField* row = kStandardFields; row->tag != kNoTag; ++row)
    if (row->tag == tag) return DeclareRow(map, *row);
}

void DeclareStandardTags(FieldMap* map) {
  for (const StandardField* row = kStandardFields; row->tag != kNoTag; ++row) DeclareRow(map, *row);
}

void ApplyParseOptions(FieldMap* map) {
  map->parseKind = nlpenv::ParseKind;
  map->keepNumbers = nlpenv::ParseSkipNumbers ? 0 : 1;
  map->subdocMin = nlpenv::SubdocMin;
  map->subdocTarget = nlpenv::SubdocTarget;
  map->subdocMax = nlpenv::SubdocMax;
  map->recordFields = nlpenv::IgnoreFieldsAltogether ? 0 : 1;
  map->defaultFieldPlan = nlpenv::DefaultFieldPlan;
  map->recordUnknownFields = nlpenv::IgnoreFieldsByDefault ? 0 : 1;
  map->defaultParseOptions = ParseTypeBits(nlpenv::ParseType);
}

namespace {
FieldMap* gDefaultFieldMap = nullptr;
bool gDefaultFieldMapFilled = false;

void DeleteDefaultFieldMap() {
  delete gDefaultFieldMap;
  gDefaultFieldMap = nullptr;
}

// The builder's process-wide map, made at start-up and deleted at exit.
const bool kDefaultFieldMapMade = [] {
  gDefaultFieldMap = new FieldMap(1, kIndexFields, 1, SimplexParse, 8);
  std::atexit(&DeleteDefaultFieldMap);
  return true;
}();
}  // namespace

FieldMap* GetDefaultFieldMap() {
  if (gDefaultFieldMap && !gDefaultFieldMapFilled) {
    gDefaultFieldMapFilled = true;
    ApplyParseOptions(gDefaultFieldMap);
    DeclareStandardTags(gDefaultFieldMap);
  }
  return gDefaultFieldMap;
}

}  // namespace orvane
