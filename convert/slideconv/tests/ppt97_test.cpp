// PowerPoint 97 to text: hand-built streams for the order and the line ends, LibreOffice decks
// against LibreOffice's own reading and catppt.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "builders.h"
#include "com/errors.h"
#include "fixtures.h"
#include "slideconv/slideconv.h"
#include "textconv.h"

using namespace slideconv;
using namespace slideconv::test;

namespace {

std::string Text(const Deck97& deck, int32_t* result = nullptr) {
  CPpt97TextConverter converter;
  StringSink sink;
  int32_t r = converter.Convert(Stream97(deck), sink);
  if (result) *result = r;
  else EXPECT_EQ(r, 0);
  return sink.text;
}

std::string One(const Text97& text) {
  Deck97 deck;
  deck.slides.push_back({{text}, {}, {}});
  return Text(deck);
}

}  // namespace

TEST(SlideconvPpt97, LineEnds) {
  struct Case {
    std::string bytes, written;
  } cases[] = {
      {"A\rB", "A\r\nB\r\n"},
      {"A\r", "A\r\n"},            // a closing CR gives its own line end only
      {"A\r\nB", "A\r\nB\r\n"},    // the LF after a CR goes
      {"\n", "\r\n"},              // a lone LF gives no line end of its own
      {"\nA", "A\r\n"},
      {"A\vB", "A\r\nB\r\n"},
      {"", "\r\n"},
      {std::string("AB\0CD", 5), "AB\r\n"},  // the text ends at its first NUL
  };
  for (const Case& c : cases) {
    EXPECT_EQ(One(Bytes(c.bytes)), c.written) << c.bytes;
    std::u16string wide(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(One(Chars(wide)), c.written) << "as UTF-16: " << c.bytes;
  }
  // UTF-16 text becomes Shift-JIS.
  EXPECT_EQ(One(Chars(u"日本")), "\x93\xfa\x96\x7b\r\n");
}

TEST(SlideconvPpt97, BuffersAndCreatedValuesGiveTheSameText) {
  for (size_t n : {1023u, 1024u, 1025u, 5000u}) {
    std::string text(n, 'x');
    text[n / 2] = '\r';
    std::string expected = std::string(n / 2, 'x') + "\r\n" + std::string(n - n / 2 - 1, 'x') + "\r\n";
    EXPECT_EQ(One(Bytes(text)), expected) << n;
    EXPECT_EQ(One(Chars(std::u16string(text.begin(), text.end()))), expected) << n;
  }
}

TEST(SlideconvPpt97, MastersMinutesThenEachSlidesOutlineDrawingAndNotes) {
  Deck97 deck;
  deck.master = {Bytes("master box")};
  deck.minutesName = u"MINUTES";
  deck.minutes.bytes = Wide(u"minutes\rtext");
  deck.slides = {
      {{Chars(u"title 1"), Bytes("body 1")}, {Bytes("shape 1")}, {Bytes("note 1")}},
      {{Bytes("title 2")}, {Chars(u"shape 2")}, {}},                     // no notes page
      {{Bytes("title 3")}, {}, {Bytes("note 3")}, /*notesListed=*/false},  // not in the notes list
      {{Bytes("title 4")}, {Bytes("shape 4")}, {Bytes("note 4")}},
  };
  EXPECT_EQ(Text(deck),
            "master box\r\nminutes\r\ntext\r\n"
            "title 1\r\nbody 1\r\nshape 1\r\nnote 1\r\n"
            "title 2\r\nshape 2\r\n"
            "title 3\r\n"
            "title 4\r\nshape 4\r\nnote 4\r\n");
}

TEST(SlideconvPpt97, MasterPlaceholdersAndOddMinutesWriteNothing) {
  Deck97 deck;
  deck.masterPlaceholders = {Bytes("click to edit")};  // text behind client data is not read
  deck.minutesName = u"MINUTES";
  deck.minutes.bytes = "not a string";
  deck.minutesValueIsString = false;
  deck.slides = {{{Bytes("only")}, {}, {}}};
  EXPECT_EQ(Text(deck), "only\r\n");
  deck.minutesName = u"minutes";  // the tag name compares exactly
  deck.minutesValueIsString = true;
  deck.minutes.bytes = Wide(u"hidden");
  EXPECT_EQ(Text(deck), "only\r\n");
}

TEST(SlideconvPpt97, BrokenStreamsFailAndKeepWhatWasWritten) {
  Deck97 deck;
  deck.master = {Bytes("kept")};
  deck.slides = {{{Bytes("one")}, {}, {}}};
  std::string stream = Stream97(deck);
  CPpt97TextConverter a;
  StringSink sink;
  EXPECT_EQ(a.Convert("", sink), STG_E_READFAULT);
  std::string notDocument = stream;
  notDocument[2] = char(0xE9);  // first record 1001
  CPpt97TextConverter b;
  EXPECT_EQ(b.Convert(notDocument, sink), SLIDECONV_E_FORMAT);
  EXPECT_EQ(sink.text, "");
  // The slide's persist offset points past the stream: the masters' text stays written.
  std::string cut = stream;
  size_t directory = cut.rfind(std::string("\x00\x00\x72\x17", 4));
  ASSERT_NE(directory, std::string::npos);
  cut.replace(directory + 8 + 4 + 8, 4, Le32(0x7FFFFFF0));
  CPpt97TextConverter c;
  EXPECT_EQ(c.Convert(cut, sink), STG_E_READFAULT);
  EXPECT_EQ(sink.text, "kept\r\none\r\n");
}
