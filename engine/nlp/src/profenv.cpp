// The routing (profile matching) options.
#include "nlp/nlpenv.h"

namespace orvane::profenv {

const char* StatsRoot = "stats";
int32_t RouteSkipNumbers = 0;
int32_t RouteScoringMode = DotProduct;
int32_t RouteWorkingSetSize = 5000;
int32_t RouteNormalizeOn = 0;
int32_t RouteAvoidDocIDF = 0;
int32_t SortMatchesByScore = 0;
int32_t IgnoreThesaurusRanking = 0;
int32_t FeedbackSubdocCount = 50;
double FeedbackRankingThreshold = 0.6;
double PositiveFeedbackDefaultCoefficient = 1.0;
double NegativeFeedbackDefaultCoefficient = 0.0;

const EnvWord kScoringModeWords[] = {{"QueryLengthOnly", QueryLengthOnly},
                                     {"DotProduct", DotProduct},
                                     {"QuerySpaceDistance", QuerySpaceDistance},
                                     {"QuerySpaceLengthOnly", QuerySpaceLengthOnly},
                                     {"ProfileSpaceLengthOnly", ProfileSpaceLengthOnly},
                                     {nullptr, 0}};

StringProgramOption StatsRootOption(0, "StatsRoot", StatsRoot, &StatsRoot);
FlagProgramOption RouteSkipNumbersOption(0, "RouteSkipNumbers", "Skip numbers when routing documents",
                                         "skip numbers", "keep numbers", RouteSkipNumbers, &RouteSkipNumbers);
EnumProgramOption RouteScoringModeOption('s', "RouteScoringMode", RouteScoringMode, &RouteScoringMode,
                                         kScoringModeWords);
LongProgramOption RouteWorkingSetSizeOption('W', "RouteWorkingSetSize", RouteWorkingSetSize, &RouteWorkingSetSize);
FlagProgramOption RouteNormalizeOnOption('N', "RouteNormalizeOn", "Penalize short documents", "normalize",
                                         "don't normalize", RouteNormalizeOn, &RouteNormalizeOn);
FlagProgramOption RouteAvoidDocIDFOption(0, "RouteAvoidDocIDF", "Use 1.0 for document IDF", "yes", "no",
                                         RouteAvoidDocIDF, &RouteAvoidDocIDF);
FlagProgramOption SortMatchesByScoreOption(0, "SortMatchesByScore", "Sort matched profiles by score", "yes", "no",
                                           SortMatchesByScore, &SortMatchesByScore);
FlagProgramOption IgnoreThesaurusRankingOption(0, "IgnoreThesaurusRanking",
                                               "Ignore coefficient assigned by thesaurus algorithm",
                                               "ignore thesaurus term coefficients",
                                               "use thesaurus term coefficients", IgnoreThesaurusRanking,
                                               &IgnoreThesaurusRanking);
LongProgramOption FeedbackSubdocCountOption(0, "FeedbackSubdocCount", FeedbackSubdocCount, &FeedbackSubdocCount);
DoubleProgramOption FeedbackRankingThresholdOption(0, "FeedbackRankingThreshold", FeedbackRankingThreshold,
                                                   &FeedbackRankingThreshold);
DoubleProgramOption PositiveFeedbackDefaultCoefficientOption(0, "PositiveFeedbackDefaultCoefficient",
                                                             PositiveFeedbackDefaultCoefficient,
                                                             &PositiveFeedbackDefaultCoefficient);
DoubleProgramOption NegativeFeedbackDefaultCoefficientOption(0, "NegativeFeedbackDefaultCoefficient",
                                                             NegativeFeedbackDefaultCoefficient,
                                                             &NegativeFeedbackDefaultCoefficient);

ProgramOption* const kOptions[] = {&StatsRootOption,
                                   &RouteSkipNumbersOption,
                                   &RouteScoringModeOption,
                                   &RouteWorkingSetSizeOption,
                                   &RouteNormalizeOnOption,
                                   &RouteAvoidDocIDFOption,
                                   &SortMatchesByScoreOption,
                                   &IgnoreThesaurusRankingOption,
                                   &FeedbackSubdocCountOption,
                                   &FeedbackRankingThresholdOption,
                                   &PositiveFeedbackDefaultCoefficientOption,
                                   &NegativeFeedbackDefaultCoefficientOption,
                                   nullptr};

}  // namespace orvane::profenv
