// The language, routing and database options: the option variables with their compiled-in
// defaults, the option objects a program lists, the settings records taken from them, the
// standard field table and the process-wide field map, and the width and case
// normalisation of Japanese text.
#pragma once

#include <cstdint>

#include "ovkit/api.h"
#include "ovkit/environment.h"
#include "ovpol/options.h"

namespace orvane {

class FieldMap;

// Parse kinds (ParseKind) and subterm coefficients (SubtermCoefficient).
enum ParseKindValue : int32_t { NoSubterms = 0, SingletonsOnly = 1, AttestedMultiplesOnly = 2, AllSubterms = 3 };
enum SubtermCoefficientValue : int32_t { TermsOnly = 0, TermsAndAttestedMultiples = 1, AllSubtermsCoefficient = 2 };

// Parse-type bits (ParseType words).
enum ParseTypeBit : uint32_t {
  ComplexParse = 1,
  SimplexParse = 2,
  ParseAdjectives = 4,
  ParseAdverbs = 8,
  ParseVerbs = 16,
  ParsePrepositions = 32,
  ParseConjunctions = 64,
  ConstituentTagged = 0xFFFFFFFEu,
};

// Scoring modes (ScoringMode, RouteScoringMode).
enum ScoringModeValue : int32_t {
  QueryLengthOnly = 1,
  DotProduct = 3,
  QuerySpaceDistance = 4,
  QuerySpaceLengthOnly = 5,
  ProfileSpaceLengthOnly = 7,
};

enum BuildModeValue : int32_t { BuildCreate = 0, BuildMerge = 1, BuildIncrement = 2 };

// Six words; the last two are slots the query side fills (a term-string store and one
// further object), left empty here.
struct ParseSettings {
  int32_t expectedTerms;
  int32_t parseKind;
  int32_t subtermCoefficient;
  uint32_t parseOptions;  // ParseType bits, bit 31 when numbers are kept
  void* termStrings;
  void* extra;
};

struct QuerySettings {
  int32_t scoringMode;
  int32_t workingSetSize;
  int32_t resultOption;
  int32_t normalize;
  int32_t avoidDocIDF;
  int32_t timeOut;
};

// Language options.
namespace nlpenv {
extern int32_t ExpectedTerms;
extern ORV_API const char* ParseType;
extern ORV_API int32_t ParseKind;
extern ORV_API int32_t SubtermCoefficient;
extern int32_t ParseSkipNumbers;
extern ORV_API const char* Language;
extern ORV_API const char* Lexicons;
extern ORV_API const char* KorimoDic;
extern ORV_API const char* JMorphDic;
extern ORV_API int32_t SpellVarInsensitive;
extern ORV_API int32_t EngCaseInsensitive;
extern ORV_API int32_t EngMBInsensitive;
extern ORV_API int32_t KanaMBInsensitive;
extern ORV_API int32_t ParseProperNouns;
extern ORV_API int32_t AvoidKatakanaSubterm;
extern ORV_API int32_t AvoidNumberSubterm;
extern ORV_API int32_t ConvertAdverbToNoun;
extern ORV_API int32_t IgnoreUnknownKanji;
extern ORV_API int32_t IgnoreUnknownHiragana;
extern ORV_API int32_t IgnoreUnknownKatakana;
extern ORV_API int32_t IgnoreUnknownAlphabet;
extern ORV_API int32_t IgnoreStopwords;
extern ORV_API int32_t UseFastLexicon;
extern ORV_API int32_t SubdocMin;
extern ORV_API int32_t SubdocMax;
extern ORV_API int32_t SubdocTarget;
extern ORV_API int32_t DefaultFieldPlan;
extern ORV_API int32_t IgnoreFieldsAltogether;
extern ORV_API int32_t IgnoreFieldsByDefault;
extern ORV_API const char* FormatDefFile;

extern const EnvWord kParseKindWords[];
extern const EnvWord kSubtermCoefficientWords[];
extern const EnvWord kFieldPlanWords[];
extern const EnvWord kParseTypeWords[];

extern LongProgramOption ExpectedTermsOption;
extern StringProgramOption ParseTypeOption;
extern ORV_API EnumProgramOption ParseKindOption;
extern EnumProgramOption SubtermCoefficientOption;
extern FlagProgramOption ParseSkipNumbersOption;
extern StringProgramOption LanguageOption;
extern StringProgramOption LexiconsOption;
extern StringProgramOption KorimoDicOption;
extern StringProgramOption JMorphDicOption;
extern FlagProgramOption SpellVarInsensitiveOption;
extern FlagProgramOption EngCaseInsensitiveOption;
extern FlagProgramOption EngMBInsensitiveOption;
extern FlagProgramOption KanaMBInsensitiveOption;
extern FlagProgramOption ParseProperNounsOption;
extern FlagProgramOption AvoidKatakanaSubtermOption;
extern FlagProgramOption AvoidNumberSubtermOption;
extern FlagProgramOption ConvertAdverbToNounOption;
extern FlagProgramOption IgnoreUnknownKanjiOption;
extern FlagProgramOption IgnoreUnknownHiraganaOption;
extern FlagProgramOption IgnoreUnknownKatakanaOption;
extern FlagProgramOption IgnoreUnknownAlphabetOption;
extern ORV_API FlagProgramOption IgnoreStopwordsOption;
extern FlagProgramOption UseFastLexiconOption;
extern LongProgramOption SubdocMinOption;
extern LongProgramOption SubdocMaxOption;
extern LongProgramOption SubdocTargetOption;
extern EnumProgramOption DefaultFieldPlanOption;
extern FlagProgramOption IgnoreFieldsAltogetherOption;
extern FlagProgramOption IgnoreFieldsByDefaultOption;
extern ORV_API StringProgramOption FormatDefFileOption;

// Every language option, in the order above, ended by null.
extern ORV_API ProgramOption* const kOptions[];
// The options that only the Japanese edition declares: its morphological analysis switches
// and dictionaries, and the routing and feedback options. The English edition leaves them out.
ORV_API bool IsJapaneseOnlyOption(const char* name);
}  // namespace nlpenv

// Routing options.
namespace profenv {
extern const char* StatsRoot;
extern int32_t RouteSkipNumbers;
extern ORV_API int32_t RouteScoringMode;
extern int32_t RouteWorkingSetSize;
extern int32_t RouteNormalizeOn;
extern int32_t RouteAvoidDocIDF;
extern int32_t SortMatchesByScore;
extern int32_t IgnoreThesaurusRanking;
extern int32_t FeedbackSubdocCount;
extern double FeedbackRankingThreshold;
extern double PositiveFeedbackDefaultCoefficient;
extern double NegativeFeedbackDefaultCoefficient;

extern const EnvWord kScoringModeWords[];

extern StringProgramOption StatsRootOption;
extern FlagProgramOption RouteSkipNumbersOption;
extern EnumProgramOption RouteScoringModeOption;
extern ORV_API LongProgramOption RouteWorkingSetSizeOption;
extern FlagProgramOption RouteNormalizeOnOption;
extern FlagProgramOption RouteAvoidDocIDFOption;
extern FlagProgramOption SortMatchesByScoreOption;
extern FlagProgramOption IgnoreThesaurusRankingOption;
extern LongProgramOption FeedbackSubdocCountOption;
extern ORV_API DoubleProgramOption FeedbackRankingThresholdOption;
extern DoubleProgramOption PositiveFeedbackDefaultCoefficientOption;
extern DoubleProgramOption NegativeFeedbackDefaultCoefficientOption;

extern ORV_API ProgramOption* const kOptions[];
}  // namespace profenv

// Database options.
namespace dbenv {
extern int32_t PostingAlignment;
extern int32_t BuildMode;
extern ORV_API int32_t LazyRegisterFields;
extern ORV_API int32_t UniqueTermCount;
extern ORV_API int32_t AbsoluteTF;
extern ORV_API int32_t BuildSkipNumbers;
extern ORV_API int32_t TermRunSize;
extern int32_t FieldValueSortSize;
extern ORV_API int32_t FillDocSubdocHoles;
extern const char* MergeRoot;
extern const char* MergeDir;
extern int32_t MergePostingsCacheSize;
extern ORV_API const char* BaseTermsRoot;
extern int32_t ProperSubset;
extern int32_t ScoringMode;
extern int32_t WorkingSetSize;
extern int32_t ReturnSubdocs;
extern ORV_API int32_t NormalizeOff;
extern int32_t AvoidDocIDF;
extern int32_t TimeOut;

extern ORV_API const EnvWord kBuildModeWords[];

extern LongProgramOption PostingAlignmentOption;
extern EnumProgramOption BuildModeOption;
extern FlagProgramOption LazyRegisterFieldsOption;
extern FlagProgramOption UniqueTermCountOption;
extern FlagProgramOption AbsoluteTFOption;
extern FlagProgramOption BuildSkipNumbersOption;
extern LongProgramOption TermRunSizeOption;
extern LongProgramOption FieldValueSortSizeOption;
extern FlagProgramOption FillDocSubdocHolesOption;
extern StringProgramOption MergeRootOption;
extern StringProgramOption MergeDirOption;
extern LongProgramOption MergePostingsCacheSizeOption;
extern StringProgramOption BaseTermsRootOption;
extern FlagProgramOption ProperSubsetOption;
extern EnumProgramOption ScoringModeOption;
extern LongProgramOption WorkingSetSizeOption;
extern FlagProgramOption ReturnSubdocsOption;
extern ORV_API FlagProgramOption NormalizeOffOption;
extern FlagProgramOption AvoidDocIDFOption;
extern LongProgramOption TimeOutOption;

extern ORV_API ProgramOption* const kOptions[];
}  // namespace dbenv

ORV_API void GetParseSettings(ParseSettings* settings);
ORV_API void GetQuerySettings(QuerySettings* settings);
// The bits of a parse-type text (words joined by ":"; null: the current ParseType).
ORV_API uint32_t ParseTypeBits(const char* text);
// The value of the first pair whose word equals the word without regard to case; 0 when none.
ORV_API int32_t LookupWordValue(const char* word, const EnvWord* table);
// With enabled set, -1 in any of the three stands for the option's value (the target: the
// environment's SubdocTarget, else maximum - minimum).
ORV_API void GetSubdocLimits(int enabled, int32_t* minimum, int32_t* maximum, int32_t* target);

struct StandardField {
  int32_t tag;
  int32_t valueType;
  int32_t fieldPlan;
  int32_t recorded;
  uint32_t parseOptions;
  const char* name;
};
// The 48 rows of the standard field table, closed by a row with tag 256.
extern const StandardField kStandardFields[];

ORV_API void DeclareStandardTag(FieldMap* map, int32_t tag);
ORV_API void DeclareStandardTags(FieldMap* map);
void ApplyParseOptions(FieldMap* map);
// The process-wide field map, filled from the options and the standard table on first use.
ORV_API FieldMap* GetDefaultFieldMap();

// Low 16 bits of NormalizeWidthAndCase's answer when the source needs no change.
constexpr uint32_t kTextUnchanged = 0xFFFF;
// Writes the Shift-JIS text in full-width, small-letter form as EngCaseInsensitive,
// EngMBInsensitive and KanaMBInsensitive say, and answers the bytes written; the destination
// holds twice the length. A text that needs no change is not written: the answer then has
// kTextUnchanged in its low 16 bits.
ORV_API uint32_t NormalizeWidthAndCase(const char* source, char* destination, uint32_t length);

}  // namespace orvane
