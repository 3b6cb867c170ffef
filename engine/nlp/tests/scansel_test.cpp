// Choosing the field scanner: the kind deduced from the first tokens, the scanner built for
// each kind, and inputs of no known format.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "nlp/fieldmap.h"
#include "nlp/linefscan.h"
#include "nlp/newsfscan.h"
#include "nlp/nlpenv.h"
#include "nlp/scansel.h"
#include "nlp/siffscan.h"
#include "nlp/stdfscan.h"
#include "nlp/strfscan.h"
#include "ovkit/environment.h"
#include "pel/testing.h"
#include "scantokens.h"

using namespace orvane;

namespace {

// These tests check how an input stream is matched to a field scanner. They cover the kind deduced
// from the opening bytes, the scanner object built for sample files or for an explicit kind
// number, and the errors raised when no scanner fits. Deduction must leave the stream where it
// found it, because the chosen scanner then reads the same stream from the start. The sample tests
// share one stream and one field map through a fixture, while the string kind takes its text from
// a setting instead of the stream.
TEST(NLPUtil, KindFromTheFirstTokens) {
  struct Case {
    const char* input;
    int32_t kind;
  } cases[] = {
      {"<!DOCTYPE Orvane>\n<DOC>", NLPUtil::kNews},
      {"  \n<!DOCTYPE ORVANECIA>", NLPUtil::kCIA},
      {"<!DOCTYPE Other>", NLPUtil::kStandard},
      {"<!DOCTYPE OrvaneX>", NLPUtil::kStandard},
      {"<!ELEMENT Orvane>", NLPUtil::kStandard},
      {"<!", NLPUtil::kStandard},
      {"\\*\n\\^\nTitle", NLPUtil::kOV},
      {"\\* MEDLINE\nUI: 1", NLPUtil::kMedline},  // the longer keyword wins
      {"\\*MEDLINE", NLPUtil::kOV},
      {"*** BRS DOCUMENT BOUNDARY ***", NLPUtil::kBRS},
      {"..TI: x", NLPUtil::kBRS},
      {"020200010002VUTVS01", NLPUtil::kSIF},
      {"plain text", NLPUtil::kStandard},
      {"", NLPUtil::kStandard},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    EXPECT_EQ(NLPUtil::DeduceFieldScanType(&in, "in"), c.kind) << c.input;
    // The input is back at its first byte.
    EXPECT_EQ(in.tellg(), 0) << c.input;
    // An empty input has no first byte: get() would return end-of-file, which doesn't equal the
    // terminating zero at input[0].
    if (*c.input) {
      EXPECT_EQ(in.get(), static_cast<unsigned char>(c.input[0])) << c.input;
    }
  }
}

// The stream and the map are members so that they outlive the scanner, which a test holds in a
// local variable and which reads through both.
class Samples : public ::testing::Test {
 protected:
  // Both settings are global and nothing here puts them back, so tests that run later in the same
  // process still see them.
  void SetUp() override {
    Environment::SetValue("DataPath", pel::testing::DataPath("formats").c_str());
    nlpenv::FormatDefFile = "stdfscan.def";
  }
  std::unique_ptr<FieldScan> Open(const std::string& name) {
    // Binary mode keeps line ends as they are in the file on every platform. The stream must be
    // closed on entry, since opening an already open one fails.
    in_.open(pel::testing::DataPath("formats/" + name), std::ios::in | std::ios::binary);
    return std::unique_ptr<FieldScan>(NLPUtil::CreateFieldScan(&in_, name.c_str(), 0, &map_, 1));
  }

  std::ifstream in_;
  FieldMap map_{1, kIndexFields, 1, 0, 8};
};

TEST_F(Samples, EachFormatGetsItsScanner) {
  struct Case {
    const char* file;
    // Lambdas without captures convert to this plain function pointer. The news case also rejects
    // CIAFieldScan, so a scanner that passes both casts counts as the wrong one.
    bool (*isKind)(FieldScan*);
    const char* firstTokens;
  } cases[] = {
      {"report.txt", [](FieldScan* s) { return dynamic_cast<StandardFieldScan*>(s) != nullptr; }, "D F1 Sales in "},
      {"note.memo", [](FieldScan* s) { return dynamic_cast<StandardFieldScan*>(s) != nullptr; }, "D F1 Lunch F2 "},
      {"record.ov", [](FieldScan* s) { return dynamic_cast<OVFieldScan*>(s) != nullptr; }, "D F10 ov 1 "},
      {"export.brs", [](FieldScan* s) { return dynamic_cast<BRSFieldScan*>(s) != nullptr; }, "D F10 brs 1 "},
      {"story.news",
       [](FieldScan* s) { return dynamic_cast<NewsFieldScan*>(s) && !dynamic_cast<CIAFieldScan*>(s); }, "D F10 n 1 "},
      {"story.cia", [](FieldScan* s) { return dynamic_cast<CIAFieldScan*>(s) != nullptr; }, "D FCountry Freedonia "},
      {"record.medline", [](FieldScan* s) { return dynamic_cast<MedlineFieldScan*>(s) != nullptr; }, "D MEDLINE UI "},
      {"wire.sif", [](FieldScan* s) { return dynamic_cast<SIFFieldScan*>(s) != nullptr; }, "D F1 Wire "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto scan = Open(c.file);
    // A null scanner has to end the test here, as the lines below dereference it.
    ASSERT_TRUE(scan);
    EXPECT_TRUE(c.isKind(scan.get()));
    // Read from the first byte: the first tokens of the input are all there.
    std::string tokens = scantokens::Line(*scan, &map_, nullptr, 4);
    // Only the beginning is compared, because Line stops after four tokens and appends its cut
    // mark: record.ov gives "D F10 ov 1 <no end>".
    EXPECT_EQ(tokens.substr(0, std::string(c.firstTokens).size()), c.firstTokens);
    // Closing lets the next Open succeed, and clear() drops any end-of-file state left by a short
    // sample. The scanner must not be read after this.
    in_.close();
    in_.clear();
  }
}

TEST_F(Samples, UnknownFormatIsReported) {
  try {
    Open("unknown.txt");
    FAIL() << "no exception";
  } catch (const NLPUtil::BadDataFormatException& e) {
    EXPECT_STREQ(e.FileName(), "unknown.txt");
    std::ostringstream text;
    e.PrintOn(text);
    EXPECT_EQ(text.str(),
              "The input file \"unknown.txt\" is in an unknown format.\n"
              "    Check your DataPath and FormatDefFile preferences.");
    EXPECT_STREQ(e.Location().file, "nlputil");
    EXPECT_STREQ(e.Location().line, "1062");
  }
  std::ostringstream nameless;
  // With a null name the message leaves out the quoted part altogether.
  NLPUtil::BadDataFormatException(nullptr).PrintOn(nameless);
  EXPECT_EQ(nameless.str(), "The input file is in an unknown format.\n    Check your DataPath and FormatDefFile preferences.");
}

TEST(NLPUtil, StringKindAndBadKinds) {
  std::istringstream in("");
  // Returns the failure text for a kind, or "no error" when a scanner was built, which is deleted
  // at once.
  auto reason = [&](int32_t kind) -> std::string {
    try {
      delete NLPUtil::MakeScanner(kind, &in, "in", nullptr, 0, 0);
    } catch (const FatalException& e) {
      return e.Reason();
    }
    return "no error";
  };
  Environment::SetValue("StringVal", "");
  EXPECT_EQ(reason(NLPUtil::kString), "No StringVal given for Format=string");
  EXPECT_EQ(reason(9), "NLPUTIL::MakeScanner given Bad FieldScanType");
  EXPECT_EQ(reason(-1), "NLPUTIL::MakeScanner given Bad FieldScanType");

  Environment::SetValue("StringVal", "Find THESE Words");
  // The setting is read on each call, so the new value takes effect after the earlier failure. The
  // stream is empty, so the words can only come from StringVal, and they come out in lower case.
  std::unique_ptr<FieldScan> scan(NLPUtil::MakeScanner(NLPUtil::kString, &in, "in", nullptr, 0, 0));
  ASSERT_TRUE(dynamic_cast<StringFieldScan*>(scan.get()));
  EXPECT_EQ(scantokens::Line(*scan), "D F4 find these words .");
}

}  // namespace
