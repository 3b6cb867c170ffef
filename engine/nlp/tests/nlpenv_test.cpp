#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "nlp/fieldmap.h"
#include "nlp/nlpenv.h"
#include "ovpol/options.h"
#include "pel/inchild.h"

using namespace orvane;

namespace {

std::vector<int32_t> Words(const ParseSettings& s) {
  return {s.expectedTerms, s.parseKind, s.subtermCoefficient, static_cast<int32_t>(s.parseOptions),
          s.termStrings ? 1 : 0, s.extra ? 1 : 0};
}

std::vector<int32_t> Words(const QuerySettings& s) {
  return {s.scoringMode, s.workingSetSize, s.resultOption, s.normalize, s.avoidDocIDF, s.timeOut};
}

// Runs the program set-up over the three option lists with the given arguments.
int SetUpProgram(std::vector<std::string> args, std::ostream& out) {
  static std::vector<ProgramOption*> all;
  all.clear();
  for (ProgramOption* const* list : {nlpenv::kOptions, profenv::kOptions, dbenv::kOptions})
    for (ProgramOption* const* p = list; *p; ++p)
      if (*p != &profenv::RouteWorkingSetSizeOption) all.push_back(*p);  // shares the letter W
  all.push_back(nullptr);
  args.insert(args.begin(), "nlptest");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  char** v = argv.data();
  return OrvaneSupport::SetupProgram(&argc, &v, "nlptest", all.data(), nullptr, out, 2);
}

}  // namespace

TEST(Options, SettingsReadBackTheDefaults) {
  ParseSettings p;
  GetParseSettings(&p);
  EXPECT_EQ(Words(p), (std::vector<int32_t>{16, 3, 0, static_cast<int32_t>(0x80000002u), 0, 0}));
  QuerySettings q;
  GetQuerySettings(&q);
  EXPECT_EQ(Words(q), (std::vector<int32_t>{3, 2500, 0, 1, 0, 0}));
  EXPECT_EQ(nlpenv::SubdocTarget, 12);
  EXPECT_STREQ(nlpenv::FormatDefFile, "stdfscan.def");
  EXPECT_EQ(dbenv::BaseTermsRoot, nullptr);

  // An option object's default is its variable's compiled-in value.
  std::ostringstream shown;
  dbenv::NormalizeOffOption.OutputDefaultValue(shown) << "|";
  nlpenv::ParseKindOption.OutputDefaultValue(shown) << "|";
  nlpenv::IgnoreStopwordsOption.OutputDefaultValue(shown) << "|";
  profenv::FeedbackRankingThresholdOption.OutputDefaultValue(shown);
  EXPECT_EQ(shown.str(), "false (normalize)|AllSubterms|true (yes)|0.6");
}

TEST(Options, EnvironmentAndCommandLineOverrideDefaults) {
  // The set-up changes process-wide option variables and the environment.
  pel::testing::InChildProcess([] {
    setenv("ORVANE_WORKINGSETSIZE", "100", 1);
    setenv("ORVANE_PARSESKIPNUMBERS", "yes", 1);
    setenv("ORVANE_SCORINGMODE", "querySpaceDistance", 1);  // choice words ignore case
    std::ostringstream out;
    EXPECT_EQ(SetUpProgram({"--ParseType=SimplexParse:ParseVerbs", "-K", "NoSubterms", "--NormalizeOff", "--TimeOut=30",
                     "--RouteScoringMode=QueryLengthOnly"},
                    out),
              0);
    ParseSettings p;
    GetParseSettings(&p);
    EXPECT_EQ(Words(p), (std::vector<int32_t>{16, 0, 0, 18, 0, 0}));
    QuerySettings q;
    GetQuerySettings(&q);
    EXPECT_EQ(Words(q), (std::vector<int32_t>{4, 100, 0, 0, 0, 30}));
    EXPECT_EQ(profenv::RouteScoringMode, QueryLengthOnly);
  });
}

TEST(Options, BadValueEndsInTheUsageText) {
  std::ostringstream out;
  testing::internal::CaptureStderr();
  EXPECT_THROW(SetUpProgram({"--NormalizeOff=maybe"}, out), OrvaneSupport_Exit);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("' was not given bad value 'maybe'."), std::string::npos) << err;
  EXPECT_NE(out.str().find("--ParseKind"), std::string::npos);
  EXPECT_EQ(dbenv::NormalizeOff, 0);
}

TEST(Options, ParseTypeWords) {
  struct Case {
    const char* text;
    uint32_t bits;
  } cases[] = {
      {"SimplexParse:ParseVerbs", 18}, {"parseadverbs", 8}, {"Nonsense", 0}, {"ComplexParse::ParseAdjectives", 5},
      {"", 0}, {"ConstituentTagged:ComplexParse", 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(ParseTypeBits(text.data()), c.bits) << c.text;
    EXPECT_EQ(text, c.text);
  }
  EXPECT_EQ(ParseTypeBits(nullptr), 2u);  // the current ParseType
  EXPECT_EQ(LookupWordValue("increment", dbenv::kBuildModeWords), 2);
  EXPECT_EQ(LookupWordValue("Create", nullptr), 0);
}

TEST(Options, SubdocLimits) {
  struct Case {
    int enabled;
    int32_t in[3], out[3];  // minimum, maximum, target
  } cases[] = {
      {1, {-1, 30, -1}, {8, 30, 22}},
      {1, {-1, -1, -1}, {8, 20, 12}},
      {1, {2, 9, 4}, {2, 9, 4}},
      {0, {-1, -1, -1}, {-1, -1, -1}},
  };
  for (const Case& c : cases) {
    int32_t v[3] = {c.in[0], c.in[1], c.in[2]};
    GetSubdocLimits(c.enabled, &v[0], &v[1], &v[2]);
    EXPECT_EQ(std::vector<int32_t>(v, v + 3), std::vector<int32_t>(c.out, c.out + 3));
  }
}

TEST(Options, SubdocTargetFromTheEnvironment) {
  // The set-up changes process-wide option variables and the environment.
  pel::testing::InChildProcess([] {
    setenv("ORVANE_SUBDOCTARGET", "15", 1);
    std::ostringstream out;
    SetUpProgram({}, out);
    EXPECT_EQ(nlpenv::SubdocTarget, 15);
    nlpenv::SubdocTarget = 12;
    int32_t minimum = -1, maximum = 30, target = -1;
    GetSubdocLimits(1, &minimum, &maximum, &target);
    EXPECT_EQ(target, 15);
    EXPECT_EQ(nlpenv::SubdocTarget, 15);
  });
}

TEST(DefaultFieldMap, StandardTableAndOptions) {
  nlpenv::SubdocMax = 33;
  nlpenv::IgnoreFieldsByDefault = 1;
  nlpenv::ParseType = "ComplexParse";
  FieldMap* map = GetDefaultFieldMap();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetTag("BODY"), kBodyTag);
  EXPECT_EQ(map->GetTag("table OF contents item"), 22);
  EXPECT_EQ(map->GetTag("_url"), 52);
  EXPECT_EQ(map->GetTag("nosuchfield"), kNoTag);
  EXPECT_EQ(map->GetTagInfo(8)[0], 0x80000203u);   // pubdate: date, atomized, recorded
  EXPECT_EQ(map->GetTagInfo(6)[0], 0x300u);        // organization: ignored, not recorded
  EXPECT_EQ(map->GetTagInfo(30)[0], 0x80000400u);  // cleareddest
  EXPECT_EQ(map->GetTagInfo(15)[0], 0x300u);       // built in
  EXPECT_EQ(map->TagCount(), 48 + 2);
  EXPECT_EQ(map->NameCount(), 48);
  EXPECT_EQ(map->subdocMax, 33);
  EXPECT_EQ(map->recordUnknownFields, 0);
  EXPECT_EQ(map->defaultParseOptions, 1u);
  EXPECT_EQ(map->NewTag(kTextValue, kIndexFields, 1, 0), kFirstAutomaticTag);

  nlpenv::SubdocMax = 50;  // later changes do not reach it
  EXPECT_EQ(GetDefaultFieldMap(), map);
  EXPECT_EQ(map->subdocMax, 33);

  FieldMap other(1, kIndexFields, 1, 2, 8);
  DeclareStandardTag(&other, 99);
  DeclareStandardTag(&other, 54);
  EXPECT_EQ(other.TagCount(), 3);
  EXPECT_EQ(other.GetTag("Atom Author"), 54);
}
