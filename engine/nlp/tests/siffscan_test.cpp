// The SIF news-wire scanner: the transmission header and the texts it declares, story
// headers, sections and line-end breaks, and what happens to damaged headers.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "nlp/fieldmap.h"
#include "nlp/preproc.h"
#include "nlp/siffscan.h"
#include "tokentext.h"
#include "walk.h"

using namespace orvane;
using tokentext::FormatError;
using tokentext::Tokens;

namespace {

// Story headers open with "#", the transmission ends with "ZZ" after the end-of-text pair.
const std::string kHeader = "0202" "00120034" "VUTVS01  " "19990402" "C" "1#" "2ZZ" "\n";

std::string Story(const std::string& flags, const std::string& text) {
  return "#0001 AP 990402 " + flags + " 0500 12\x02" + text + "\x03\x04";
}

struct SIFInput {
  explicit SIFInput(const std::string& text, FieldMap* map = nullptr, int skipNumbers = 0) : in(text) {
    scan = std::make_unique<SIFFieldScan>(&in, "wire.sif", skipNumbers, 1, map);
  }
  std::istringstream in;
  std::unique_ptr<SIFFieldScan> scan;
};

// Catches what the scanner writes on the error stream.
struct ErrorStream {
  ErrorStream() : old(std::cerr.rdbuf(text.rdbuf())) {}
  ~ErrorStream() { std::cerr.rdbuf(old); }
  std::ostringstream text;
  std::streambuf* old;
};

}  // namespace

TEST(SIFFieldScan, ReadsTheDeclaredStoriesUpToTheTrailer) {
  const std::string wire = kHeader +
                           Story("N A", "\n{HEADLINE}Fire at %BC%the%EC% docks\n{REST}Flames rose\\\nSmoke spread<\n"
                                        "far 12\\\r\n{DATE}1999") +
                           Story("R S", "{KEYWORDS}fire<\r\n{SOURCE}Wire %BX%desk%EX%") + "\x03\x04ZZ" +
                           Story("D A", "{REST}never read");
  SIFInput f(wire);
  EXPECT_EQ(f.scan->TransmissionKind(), 'C');
  EXPECT_EQ(f.scan->StoryHeaderText(), "#");
  EXPECT_EQ(f.scan->TrailerText(), "ZZ");
  EXPECT_EQ(Tokens(*f.scan),
            "D F1 Fire at the docks F4 Flames rose S\\ Smoke spread P far 12 S\\\r\n F8 1999 d "
            "D F9 fire P F2 Wire desk d .");
  EXPECT_EQ(f.scan->StoryType(), 'R');
  EXPECT_EQ(f.scan->StoryFormat(), 'S');
  // The trailer ends the input for good.
  EXPECT_EQ(Tokens(*f.scan), ".");

  // Numbers of the text may be skipped; those of a story header still count.
  SIFInput skipping(wire, nullptr, 1);
  EXPECT_EQ(Tokens(*skipping.scan), "D F1 Fire at the docks F4 Flames rose S\\ Smoke spread P far S\\\r\n F8 d "
                              "D F9 fire P F2 Wire desk d .");
}

TEST(SIFFieldScan, BackslashAtLineEndBreaksTheSentenceAfterAWord) {
  struct Case {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"rose\\\nnext", "rose S\\ next"},
      {"rose\\\r\nnext", "rose S\\ next"},
      {"rose \\\nnext", "rose S\\\n next"},
      {"rose\\ next", "rose\\ next"},
      // The second byte of a Shift-JIS character is no backslash.
      {"\x95\x5c\nnext", "\x95\x5c next"},
      {"\x95\x5c\\\nnext", "\x95\x5c S\\ next"},
  };
  for (const Case& c : cases) {
    SIFInput f(kHeader + Story("N A", std::string("{REST}") + c.text) + "ZZ");
    EXPECT_EQ(Tokens(*f.scan), std::string("D F4 ") + c.tokens + " .") << c.text;
  }
  // Offsets of the word and of the break.
  SIFInput f(kHeader + Story("N A", "{REST}ab\\\ncd") + "ZZ");
  ASSERT_EQ(Tokens(*f.scan, nullptr, 3), "D F4 ab <no end>");
  const int32_t word = f.scan->TokenOffset();
  EXPECT_EQ(f.scan->TextLength(), 2);
  EXPECT_EQ(f.scan->ScanWord(nullptr), ScanToken::EndSentence);
  EXPECT_EQ(f.scan->TokenOffset(), word + 2);
}

TEST(SIFFieldScan, SectionsWithoutStandardFieldsAreMadeOnceInTheMap) {
  FieldMap map(1, kIndexFields, 1, 2, 8);
  const std::string wire = kHeader + Story("N A", "\n{SLUG}harbour\n{SECTION}Local\n{ACCESSION}X-1\n{CAPTION}c") + "ZZ";
  SIFInput first(wire, &map);
  int32_t slug = map.GetTag("slug"), section = map.GetTag("SECTION");
  ASSERT_GE(slug, kFirstAutomaticTag);
  ASSERT_GE(section, kFirstAutomaticTag);
  EXPECT_EQ(map.GetTagInfo(section)[1], 0xFFFFFFFEu);
  EXPECT_EQ(Tokens(*first.scan),
            "D F" + std::to_string(slug) + " harbour F" + std::to_string(section) + " Local F15 X 1 F18 c .");
  // A second input of the same database fills the same fields.
  int32_t next = map.NewTag(kTextValue, kIndexFields, 1, 0);
  SIFInput second(wire, &map);
  EXPECT_EQ(map.GetTag("slug"), slug);
  EXPECT_EQ(map.NewTag(kTextValue, kIndexFields, 1, 0), next + 1);
  // Without a map they hold ignored text.
  SIFInput bare(wire);
  EXPECT_EQ(Tokens(*bare.scan), "D F15 harbour F15 Local F15 X 1 F18 c .");
}

TEST(SIFFieldScan, StoryFlagsAreOneLetterWords) {
  struct Case {
    const char* flags;
    char type, format;
  } cases[] = {{"N A", 'N', 'A'}, {"D S", 'D', 'S'}, {"n a", 0, 0}, {"X Q", 0, 0}};
  for (const Case& c : cases) {
    SIFInput f(kHeader + Story(c.flags, "{REST}text") + "ZZ");
    // The trailer ends the last story with the input.
    EXPECT_EQ(Tokens(*f.scan), "D F4 text .") << c.flags;
    EXPECT_EQ(f.scan->StoryType(), c.type) << c.flags;
    EXPECT_EQ(f.scan->StoryFormat(), c.format) << c.flags;
  }
}

TEST(SIFFieldScan, MalformedTransmissionHeadersStopConstruction) {
  struct Case {
    std::string header;
    const char* error;
  } cases[] = {
      {"", "Expected SIF Transmission header string '0202'"},
      {"\n0202", "Expected SIF Transmission header string '0202'"},
      {"0202" "00120034" "VUTVS02 19990402C1#2ZZ", "Expected SIF transmission header string 'VUTVS01'"},
      {"0202" "0012" "VUTVS01 19990402C1#2ZZ", "Expected SIF transmission header string 'VUTVS01'"},
      {"0202" "00120034" "VUTVS01 1999", "Unexpected end of input in SIF transmission header"},
      {"0202" "00120034" "VUTVS01 19990402C", "Expected SIF story-header text: a length digit 1-9 and that many bytes"},
      {"0202" "00120034" "VUTVS01 19990402Cx#2ZZ", "Expected SIF story-header text: a length digit 1-9 and that many bytes"},
      {"0202" "00120034" "VUTVS01 19990402C0#2ZZ", "Expected SIF story-header text: a length digit 1-9 and that many bytes"},
      {"0202" "00120034" "VUTVS01 19990402C9#", "Expected SIF story-header text: a length digit 1-9 and that many bytes"},
      {std::string("0202" "00120034" "VUTVS01 19990402C2#\0" "2ZZ", 31),
       "Expected SIF story-header text: a length digit 1-9 and that many bytes"},
      {"0202" "00120034" "VUTVS01 19990402C1#:ZZ", "Expected SIF trailer text: a length digit 1-9 and that many bytes"},
      {"0202" "00120034" "VUTVS01 19990402C1#3ZZ", "Expected SIF trailer text: a length digit 1-9 and that many bytes"},
      {"0202" "00120034" "VUTVS01 19990402R1#2ZZ", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatError([&] { return std::make_unique<SIFInput>(c.header); }), c.error) << c.header;
}

TEST(SIFFieldScan, DamagedStoryHeadersAreReportedAndSkipped) {
  struct Case {
    std::string wire;
    const char* reason;
    const char* tokens;
  } cases[] = {
      // Flags of two letters: the story's own text is found again.
      {kHeader + Story("NN A", "{REST}one") + Story("N A", "{REST}two") + "ZZ", "Expected SIF story-type flag [NRD]",
       "D F4 one d D F4 two ."},
      {kHeader + Story("N 7", "{REST}one") + "ZZ", "Expected SIF story-format flag [AS]", "D F4 one ."},
      // No start of text after the header: on to the next story's.
      {kHeader + "#0001 AP 990402 N A 0500 12 34{REST}one\x03\x04" + Story("N A", "{REST}two") + "ZZ",
       "Expected SIF start-of-story string", "D F4 two ."},
      {kHeader + "#0001 AP 990402 N A 0500 12 {REST}one\x03\x04ZZ", "Expected SIF start-of-story string", "."},
      // The transmission's end inside a header ends the input there.
      {kHeader + "#0001 AP\x03\x04ZZ" + Story("N A", "{REST}two"), "Expected SIF story-type flag [NRD]", "."},
  };
  for (const Case& c : cases) {
    ErrorStream errors;
    SIFInput f(c.wire);
    EXPECT_EQ(Tokens(*f.scan), c.tokens) << c.reason;
    std::string report = errors.text.str();
    EXPECT_NE(report.find(c.reason), std::string::npos) << report;
    EXPECT_NE(report.find("Error reading SIF Story Header, attempting to resync..."), std::string::npos) << report;
    bool lost = std::string(c.tokens) == ".";
    EXPECT_EQ(report.find("Could not find document start!  Aborting.") != std::string::npos, lost) << report;
  }
}

TEST(SIFFieldScan, WholeSentencesEndAtLineEndBreaks) {
  // Section tags, line-end breaks and the story's end all close the sentence before them.
  SIFInput f(kHeader + Story("N A", "\n{HEADLINE}Fire at the docks\n{REST}Flames rose\\\nSmoke spread<\nfar away") +
             Story("N A", "{REST}Next story") + "ZZ");
  Preprocessor pp(f.scan.get());
  EXPECT_EQ(walk::Utf8(walk::Texts(walk::Sentences(pp))),
            "[Fire at the docks][Flames rose][Smoke spread][far away][Next story]");
}
