// After a text conversion: the summary section copied onto the output, the title derived from
// it, and the registry's title filter with its item-length comparison.
#include <gtest/gtest.h>

#include "builders.h"
#include "com/errors.h"
#include "fixtures.h"
#include "win32/owned.h"
#include "win32/registry.h"

using namespace slideconv;
using namespace slideconv::test;

namespace {

constexpr const char* kKey = "SOFTWARE\\Pellucrane\\Common\\Ppt";

Deck97 OneSlide() {
  Deck97 deck;
  deck.slides = {{{Bytes("text")}, {}, {}}};
  return deck;
}

std::string DeckTitled(const pel::testing::ScratchDir& dir, const std::string& name, std::string_view title) {
  return WriteDeck(dir / name, kClass97,
                   {{u"PowerPoint Document", Stream97(OneSlide())},
                    {u"\x05SummaryInformation", SummaryStream(title, "Author Name")}});
}

void SetFilter(const DWORD* ignore, const char* strings) {
  pel::win32::UniqueKey key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
  if (ignore) RegSetValueExA(key.get(), "IgnoreStrings", 0, REG_DWORD, reinterpret_cast<const BYTE*>(ignore), 4);
  if (strings)
    RegSetValueExA(key.get(), "Strings", 0, REG_SZ, reinterpret_cast<const BYTE*>(strings),
                   DWORD(std::strlen(strings) + 1));
}

}  // namespace

TEST(SlideconvProperties, TitleFilter) {
  Library lib;
  ASSERT_NE(lib.convert, nullptr);
  pel::testing::ScratchDir dir("filter");
  const DWORD on = 1, off = 0;
  struct Case {
    const DWORD* ignore;
    const char* strings;
    const char* title;
    bool cleared;
  } cases[] = {
      {&on, "deck,x", "deck1", true},  // "deck" is compared over its own four units
      {&on, "deck", "deck1", false},   // the last item's span takes in the terminator
      {&on, "deck", "deck", true},
      {&on, ",x", "anything", true},   // an empty item matches every title
      {&on, "a,,b", "zzz", true},
      {&on, "A,B", "AB", true},
      {&on, "x,deck", "deck1", false},
      {&on, "x,deck", "deck", true},
      {&off, "deck", "deck", false},   // the filter is off
      {nullptr, "deck", "deck", false},
      {&on, nullptr, "deck", false},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.strings ? c.strings : "(none)") + " / " + c.title);
    pel::testing::FreshStateRoot root;
    SetFilter(c.ignore, c.strings);
    size_t keysBefore = pel::registry::OpenKeyCount();
    TextRun run = ConvertToText(lib, DeckTitled(dir, "d" + std::to_string(i++), c.title), PowerPoint(8));
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.text, "text\r\n");
    EXPECT_EQ(pel::registry::OpenKeyCount(), keysBefore) << "the key stays closed";
    if (c.cleared) {
      EXPECT_FALSE(run.hasTitle);
    } else {
      EXPECT_TRUE(run.hasTitle);
      EXPECT_EQ(run.title, std::u16string(c.title, c.title + std::strlen(c.title)));
    }
  }
  // No key at all: the title stays.
  pel::testing::FreshStateRoot root;
  TextRun run = ConvertToText(lib, DeckTitled(dir, "nokey", "deck"), PowerPoint(8));
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.title, u"deck");
}

TEST(SlideconvProperties, SummaryCopy) {
  Library lib;
  pel::testing::ScratchDir dir("copy");
  // Without summary information there is nothing to copy, and the conversion succeeded.
  std::string bare = WriteDeck(dir / "bare", kClass97, {{u"PowerPoint Document", Stream97(OneSlide())}});
  TextRun run = ConvertToText(lib, bare, PowerPoint(8));
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.text, "text\r\n");
  EXPECT_TRUE(run.section.empty());
  EXPECT_FALSE(run.hasTitle);

  // A section of another format identifier is not copied.
  std::string other = SummaryStream("t", "a");
  other[28] ^= 0x55;
  run = ConvertToText(lib, WriteDeck(dir / "other", kClass97,
                                     {{u"PowerPoint Document", Stream97(OneSlide())}, {u"\x05SummaryInformation", other}}),
                      PowerPoint(8));
  EXPECT_EQ(run.result, 0);
  EXPECT_TRUE(run.section.empty());

  // The section as stored, with the title derived from it.
  std::string summary = SummaryStream("Quarterly", "Someone");
  run = ConvertToText(lib, WriteDeck(dir / "full", kClass97,
                                     {{u"PowerPoint Document", Stream97(OneSlide())}, {u"\x05SummaryInformation", summary}}),
                      PowerPoint(8));
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.section, summary.substr(48));
  EXPECT_EQ(run.title, u"Quarterly");

  // A section size that runs past the stream is a short read, not an allocation of it.
  std::string huge = summary;
  huge.replace(48, 4, Le32(0xFFFFFFF0u));
  run = ConvertToText(lib, WriteDeck(dir / "huge", kClass97,
                                     {{u"PowerPoint Document", Stream97(OneSlide())}, {u"\x05SummaryInformation", huge}}),
                      PowerPoint(8));
  EXPECT_EQ(run.result, STG_E_READFAULT);
  EXPECT_TRUE(run.section.empty());
}

TEST(SlideconvProperties, AFailedConversionReportsItsFailure) {
  Library lib;
  pel::testing::ScratchDir dir("half");
  Deck97 deck = OneSlide();
  deck.master = {Bytes("master")};
  std::string stream = Stream97(deck);
  // The slide's persist offset points beyond the stream: the master's text and the outline are
  // written, then the slide cannot be read.
  size_t directory = stream.rfind(std::string("\x00\x00\x72\x17", 4));
  stream.replace(directory + 8 + 4 + 8, 4, Le32(0x7FFFFFF0));
  TextRun run = ConvertToText(lib, WriteDeck(dir / "half", kClass97,
                                             {{u"PowerPoint Document", stream},
                                              {u"\x05SummaryInformation", SummaryStream("kept", "a")}}),
                              PowerPoint(8));
  EXPECT_EQ(run.result, STG_E_READFAULT);
  EXPECT_EQ(run.text, "master\r\ntext\r\n");
  EXPECT_EQ(run.title, u"kept");  // the summary is still copied
}
