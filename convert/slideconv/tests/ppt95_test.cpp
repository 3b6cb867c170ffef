// PowerPoint 95 to text, on streams built from the record layouts (LibreOffice writes no
// PowerPoint 95 files).
#include <gtest/gtest.h>

#include "builders.h"
#include "com/errors.h"
#include "fixtures.h"
#include "textconv.h"

using namespace slideconv;
using namespace slideconv::test;

namespace {

std::string Text(const Deck95& deck, int32_t expected = 0) {
  CPpt95TextConverter converter;
  StringSink sink;
  EXPECT_EQ(converter.Convert(Stream95(deck), sink), expected);
  return sink.text;
}

std::string Slide(const std::string& drawingTexts, const std::string& notesTexts = "", const std::string& tags = "") {
  std::string content = Drawing95(Shape95(drawingTexts));
  if (!notesTexts.empty()) content += Rec95(1008, Shape95(notesTexts));
  return Rec95(1006, content + tags);
}

}  // namespace

TEST(SlideconvPpt95, TextRecordsOfEveryPartInOrder) {
  Deck95 deck;
  deck.listEntries = {Rec95(1016, Drawing95(Shape95(Text95("master"))))};
  // Six records of the notes page and four of the handout, whose shape children hold text.
  deck.notesPage = Drawing95(Shape95(Text95("notes page"))) + Rec95(1028, "") + Rec95(1028, "") + Rec95(1028, "") +
                   Rec95(1028, "") + Rec95(1028, "");
  deck.handout = Rec95(4042, "") + Drawing95(Shape95(Text95("handout"))) + Rec95(4042, "") +
                 Rec95(4042, Shape95(Text95("handout 2")));
  deck.slides = {Slide(Text95("one") + Text95("skipped", 10) + Text95("", 53) + Shape95(Text95("nested")),
                       Text95("note one"), Tags95("PLAIN", "tag value", false)),
                 Slide(Text95("two"))};
  EXPECT_EQ(Text(deck), "master\r\nnotes page\r\nhandout\r\nhandout 2\r\none\r\nnested\r\nnote one\r\ntag value\r\ntwo\r\n");
}

TEST(SlideconvPpt95, LineEndsOfTextAndTagValues) {
  struct Case {
    std::string bytes, text, tag;
  } cases[] = {
      {"A\r\nB", "A\r\n\nB\r\n", "A\r\nB\r\n"},  // in a tag value the LF after a CR goes
      {"A\r", "A\r\n\r\n", "A\r\n\r\n"},         // the end always gives a CR LF of its own
      {"A\vB\n", "A\r\nB\n\r\n", "A\r\nB\n\r\n"},
  };
  for (const Case& c : cases) {
    Deck95 deck;
    deck.slides = {Slide(Text95(c.bytes))};
    EXPECT_EQ(Text(deck), c.text) << c.bytes;
    deck.slides = {Slide(Text95("t"), "", Tags95("NAME", c.bytes, false))};
    EXPECT_EQ(Text(deck), "t\r\n" + c.tag) << c.bytes;
  }
}

TEST(SlideconvPpt95, ActionItemTagInAnyCase) {
  for (const char* name : {"ACTIONITEMSLIDE", "actionitemslide", "ActionItemSlide"}) {
    Deck95 deck;
    deck.slides = {Slide(Text95("t"), "", Tags95(name, "action items", true))};
    EXPECT_EQ(Text(deck), "t\r\naction items\r\n") << name;
  }
  // The action-item layout under another name: the record after the name is no string.
  Deck95 deck;
  deck.slides = {Slide(Text95("t"), "", Tags95("OTHERNAMESLIDE!", "hidden", true))};
  EXPECT_EQ(Text(deck), "t\r\n");
}

TEST(SlideconvPpt95, WithoutNotesHandoutOrSecondList) {
  Deck95 deck;
  deck.slides = {Slide(Text95("alone"))};
  EXPECT_EQ(Text(deck), "alone\r\n");
  // A stream that stops inside the Document's children fails with the read.
  std::string cut = Stream95(deck).substr(0, 60);
  CPpt95TextConverter converter;
  StringSink sink;
  EXPECT_EQ(converter.Convert(cut, sink), STG_E_READFAULT);
}

TEST(SlideconvPpt95, ThroughTheLibrary) {
  Library lib;
  pel::testing::ScratchDir dir("ppt95");
  Deck95 deck;
  deck.slides = {Slide(Text95("through")), Slide(Text95("the library"))};
  std::string path = WriteDeck(dir / "p95.ppt", kClass95,
                               {{u"PowerPoint Document", Stream95(deck)},
                                {u"\x05SummaryInformation", SummaryStream("Old deck", "Someone")}});
  TextRun run = ConvertToText(lib, path, PowerPoint(7));
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.text, "through\r\nthe library\r\n");
  EXPECT_EQ(run.title, u"Old deck");
}
