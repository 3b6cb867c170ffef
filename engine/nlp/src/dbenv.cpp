// The database build and query options.
#include "nlp/nlpenv.h"

namespace orvane::dbenv {

int32_t PostingAlignment = 0;
int32_t BuildMode = BuildCreate;
int32_t LazyRegisterFields = 0;
int32_t UniqueTermCount = 0;
int32_t AbsoluteTF = 0;
int32_t BuildSkipNumbers = 0;
int32_t TermRunSize = 64;
int32_t FieldValueSortSize = 16;
int32_t FillDocSubdocHoles = 0;
const char* MergeRoot = "merge";
const char* MergeDir = ".";
int32_t MergePostingsCacheSize = 16;
const char* BaseTermsRoot = nullptr;
int32_t ProperSubset = 0;
int32_t ScoringMode = DotProduct;
int32_t WorkingSetSize = 2500;
int32_t ReturnSubdocs = 0;
int32_t NormalizeOff = 0;
int32_t AvoidDocIDF = 0;
int32_t TimeOut = 0;

const EnvWord kBuildModeWords[] = {
    {"Create", BuildCreate}, {"Merge", BuildMerge}, {"Increment", BuildIncrement}, {nullptr, 0}};

#define ORV_FLAG(name, description, yes, no) \
  FlagProgramOption name##Option(0, #name, description, yes, no, name, &name)
#define ORV_LONG(name) LongProgramOption name##Option(0, #name, name, &name)

ORV_LONG(PostingAlignment);
EnumProgramOption BuildModeOption('B', "BuildMode", BuildMode, &BuildMode, kBuildModeWords);
ORV_FLAG(LazyRegisterFields, "How to record standard fields", "lazily", "register all fields at startup");
ORV_FLAG(UniqueTermCount, "Keep count of unique terms for normalization", "yes", "no");
ORV_FLAG(AbsoluteTF, "Compute TF as absolute count instead of scaled count", "absolute count", "scaled count");
ORV_FLAG(BuildSkipNumbers, "Skip numbers when building index, stats, or termspace", "skip numbers",
         "keep numbers");
ORV_LONG(TermRunSize);
ORV_LONG(FieldValueSortSize);
ORV_FLAG(FillDocSubdocHoles, "Fill doc/subdoc index holes left by document deletions",
         "fill doc/subdoc index holes", "don't fill doc/subdoc index holes");
StringProgramOption MergeRootOption('m', "MergeRoot", MergeRoot, &MergeRoot);
StringProgramOption MergeDirOption('M', "MergeDir", MergeDir, &MergeDir);
ORV_LONG(MergePostingsCacheSize);
StringProgramOption BaseTermsRootOption(0, "BaseTermsRoot", BaseTermsRoot, &BaseTermsRoot);
ORV_FLAG(ProperSubset, "If given a base space, create a proper subset", "on", "off");
EnumProgramOption ScoringModeOption(0, "ScoringMode", ScoringMode, &ScoringMode, profenv::kScoringModeWords);
LongProgramOption WorkingSetSizeOption('W', "WorkingSetSize", WorkingSetSize, &WorkingSetSize);
ORV_FLAG(ReturnSubdocs, "Return subdocuments instead of full documents", "yes", "no");
ORV_FLAG(NormalizeOff, "Don't penalize short documents", "don't normalize", "normalize");
ORV_FLAG(AvoidDocIDF, "Use 1.0 for document IDF", "yes", "no");
ORV_LONG(TimeOut);

#undef ORV_FLAG
#undef ORV_LONG

ProgramOption* const kOptions[] = {&PostingAlignmentOption,
                                   &BuildModeOption,
                                   &LazyRegisterFieldsOption,
                                   &UniqueTermCountOption,
                                   &AbsoluteTFOption,
                                   &BuildSkipNumbersOption,
                                   &TermRunSizeOption,
                                   &FieldValueSortSizeOption,
                                   &FillDocSubdocHolesOption,
                                   &MergeRootOption,
                                   &MergeDirOption,
                                   &MergePostingsCacheSizeOption,
                                   &BaseTermsRootOption,
                                   &ProperSubsetOption,
                                   &ScoringModeOption,
                                   &WorkingSetSizeOption,
                                   &ReturnSubdocsOption,
                                   &NormalizeOffOption,
                                   &AvoidDocIDFOption,
                                   &TimeOutOption,
                                   nullptr};

}  // namespace orvane::dbenv
