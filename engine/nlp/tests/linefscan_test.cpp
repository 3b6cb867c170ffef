// The line-oriented scanners: backslash markers, Medline record lines and BRS field lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nlp/fieldmap.h"
#include "nlp/linefscan.h"
#include "nlp/preproc.h"
#include "scantokens.h"
#include "walk.h"

using namespace orvane;

namespace {

struct Case {
  const char* input;
  const char* tokens;
};

TEST(OVFieldScan, BackslashMarkers) {
  const Case cases[] = {
      // the first line's marker matches too; a second title marker ends the title
      {"\\*\n\\^\nA title\n\\^\nLoose words\n\\*\n", "D F1 A title f Loose words D ."},
      {"\\#\n42\n\\#\n\\&\nSmith\n\\!\nBody\n\\$ text\n\\%\nkw\n", "F10 42 f F2 Smith F4 Body S\n\\$ text F9 kw ."},
      // blank lines break paragraphs inside a field only
      {"\n\nfree\n\n\\!\none\n\ntwo\r\n\r\nthree", "free F4 one P two P three ."},
      {"\\!\nkept\n\\~\nnever read", "F4 kept ."},
      // markers inside a line are text
      {"a \\^ b\\*", "a \\ ^ b\\ * ."},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    OVFieldScan scan(&in, "ov.txt", 0, 1);
    EXPECT_EQ(scantokens::Line(scan), c.tokens) << c.input;
  }
}

TEST(OVFieldScan, DocumentsThroughThePreprocessor) {
  std::istringstream in("\\*\n\\^\nFirst\n\\^\n\\*\n\\*\n\\!\nSecond one\n\\!\n\\*\n");
  OVFieldScan scan(&in, "ov.txt", 0, 1);
  Preprocessor pp(&scan);
  std::string trace = walk::Trace(pp);
  EXPECT_EQ(trace.find("D"), 0u) << trace;
  EXPECT_NE(trace.find("First"), std::string::npos) << trace;
  // two documents
  EXPECT_EQ(std::count(trace.begin(), trace.end(), ';'), 2) << trace;
}

TEST(MedlineFieldScan, RecordLines) {
  FieldMap map(1, kIndexFields, 1, 0, 8);
  std::istringstream in(
      "\\* MEDLINE\n"
      "\\*\n"
      "UI: 9001\n"
      "TI: A study of things.\n"
      "AU: Smith J\n"
      "AU: Jones K\n"
      "AB: Short abstract\n"
      "ti: lower case tag\n"
      "\\*\n"
      "\\~\n");
  MedlineFieldScan scan(&in, "med.txt", 0, 1, &map);
  // The record tags are words of the open field (here the implicit one), the tag alone.
  EXPECT_EQ(scantokens::Line(scan, &map),
            "D MEDLINE D UI 9001 TI A study of things S. F2 Smith J P Jones K F3 Short abstract ti lower case tag "
            "D .");

  // The tag word lies on the tag's bytes.
  const std::string text = "TI: a\nUI: b\n";
  std::istringstream again(text);
  MedlineFieldScan positions(&again, "med.txt", 0, 1, &map);
  std::vector<std::string> words;
  while (positions.ScanWord(nullptr) == ScanToken::Word)
    words.push_back(std::string(positions.TextStart(), size_t(positions.TextLength())) + "@" +
                    text.substr(size_t(positions.TokenOffset()), size_t(positions.TextLength())));
  EXPECT_EQ(words, (std::vector<std::string>{"TI@TI", "a@a", "UI@UI", "b@b"}));
}

TEST(MedlineFieldScan, RecordFieldsAreMadeOncePerMap) {
  FieldMap map(1, kIndexFields, 1, 0, 8);
  std::istringstream a(""), b("");
  MedlineFieldScan first(&a, "a", 0, 0, &map);
  const int32_t names = map.NameCount(), tags = map.TagCount();
  EXPECT_EQ(names, MedlineFieldScan::kRecordTagCount);
  for (const char* tag : MedlineFieldScan::kRecordTags) {
    const uint32_t* info = map.GetTagInfo(map.GetTag(tag));
    ASSERT_NE(info, nullptr) << tag;
    EXPECT_EQ(FieldMap::FieldPlan(info[0]), kIndexFields);
    EXPECT_TRUE(FieldMap::IsRecorded(info[0]));
  }
  // A second file of the same build finds the fields by name.
  MedlineFieldScan second(&b, "b", 0, 0, &map);
  EXPECT_EQ(map.NameCount(), names);
  EXPECT_EQ(map.TagCount(), tags);

  std::istringstream c("TI: x\nAU: y\n");
  MedlineFieldScan unmapped(&c, "c", 0, 0, nullptr);
  EXPECT_EQ(scantokens::Line(unmapped), "TI x F2 y .");
}

TEST(BRSFieldScan, FieldLines) {
  FieldMap map(1, kIndexFields, 1, 0, 8);
  EXPECT_EQ(map.GetTagInfo(1), nullptr);
  const Case cases[] = {
      {"*** BRS DOCUMENT BOUNDARY ***\n..TI: A title\n..TXT: Body text\n\n..XYZ: other\n..xyz: again\n"
       "*** brs document boundary ***\n..DOCN: 7\n",
       "D F1 A title F4 Body text P FXYZ other FXYZ again D F10 7 ."},
      // each empty line is a paragraph break, also outside fields
      {"\n\nfree\n\n..AUTHOR: Smith", "P P free P F2 Smith ."},
      // no ":" on the line: the line is text
      {"..no colon here\nnext:\n..", ".. no colon here next : .. ."},
      {"..:\n..QQ", "F4 .. QQ ."},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    BRSFieldScan scan(&in, "brs.txt", 0, 1, &map);
    EXPECT_EQ(scantokens::Line(scan, &map), c.tokens) << c.input;
  }
  // Standard fields are declared when met; the unlisted name made one field for both files.
  EXPECT_NE(map.GetTagInfo(1), nullptr);
  int32_t xyz = map.GetTag("XYZ");
  ASSERT_NE(xyz, kNoTag);
  int32_t named = 0, t;
  for (int32_t i = 0; const char* name = map.NameAt(i, &t); ++i) named += t == xyz && name != nullptr;
  EXPECT_EQ(named, 1);
}

TEST(BRSFieldScan, IgnoredFieldsAndNoFieldMap) {
  FieldMap map(1, kIndexFields, 1, 0, 8);
  std::istringstream in("..PAGES: 12\n..TI: t\n");
  BRSFieldScan scan(&in, "brs.txt", 0, 1, &map);
  EXPECT_EQ(scan.ScanWord(nullptr), ScanToken::StartField);
  const uint32_t* info = map.GetTagInfo(scan.fieldCode);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(FieldMap::FieldPlan(info[0]), kIgnoreFields);
  EXPECT_FALSE(FieldMap::IsRecorded(info[0]));
  EXPECT_EQ(map.GetName(scan.fieldCode), nullptr);

  std::istringstream bare("..TI: t\n..ANY: a\n\n");
  BRSFieldScan unmapped(&bare, "brs.txt", 0, 1, nullptr);
  EXPECT_EQ(scantokens::Line(unmapped), "F4 t F4 a P .");
}

// Whole sentences for the Japanese analysis stop at the markup of the next line.
TEST(LineFormats, SentencesEndAtLineMarkup) {
  FieldMap map(1, kIndexFields, 1, 0, 8);
  struct Case {
    int kind;  // 0 backslash-marked, 1 Medline, 2 BRS
    const char* input;
    const char* sentences;
  } cases[] = {
      {0, "\\*\n\\^\nA title\n\\^\n\\!\nOne. Two\n\\$\nThree\n\\!\n\\*\n", "[A title][One.][Two][Three]"},
      {1, "\\*\nUI: 98000001\nTI: Tea and sleep\nAU: Smith J\nAU: Jones K\nAB: Tea was given. To forty\n\\*\n",
       "[UI: 98000001\nTI: Tea and sleep][Smith J][Jones K][Tea was given.][To forty]"},
      {2, "*** BRS DOCUMENT BOUNDARY ***\n..TI: A title\n..XYZ: other\n..TXT: Body one.\n\nBody two\n",
       "[A title][other][Body one.][Body two]"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    std::unique_ptr<LexorFieldScan> scan;
    if (c.kind == 0) scan = std::make_unique<OVFieldScan>(&in, "in", 0, 1);
    if (c.kind == 1) scan = std::make_unique<MedlineFieldScan>(&in, "in", 0, 1, &map);
    if (c.kind == 2) scan = std::make_unique<BRSFieldScan>(&in, "in", 0, 1, &map);
    Preprocessor pp(scan.get());
    EXPECT_EQ(walk::Utf8(walk::Texts(walk::Sentences(pp))), c.sentences) << c.input;
  }
}

}  // namespace
