// PowerPoint 4 to text, on "PP40" streams built from the object layouts (LibreOffice writes
// no PowerPoint 4 files).
#include <gtest/gtest.h>

#include "builders.h"
#include "com/errors.h"
#include "fixtures.h"
#include "slideconv/slideconv.h"
#include "textconv.h"

using namespace slideconv;
using namespace slideconv::test;

namespace {

struct Slide4 {
  std::string firstList;   // the first part's list (empty: no first part)
  std::string secondList;  // the second part's list (empty: no second part)
};

// The document's objects and slides, then the four document lists, the first list last (so
// that a block of it may run to the end of the stream).
std::string Stream4(Pp4Builder& b, const std::string lists[4], const std::vector<Slide4>& slides,
                    bool directoryFirst = false) {
  uint32_t bObj = b.Add(""), jObj = b.Add(""), e = b.Add(""), g = b.Add("");
  uint32_t a = b.Add(Pp4Builder::Object16(0, bObj, jObj));
  uint32_t d = b.Add(Pp4Builder::Object16(0, 0, e));
  uint32_t f = b.Add(Pp4Builder::Object16(0, 0, g));
  std::string entries;
  for (const Slide4& s : slides) {
    uint32_t parts[2] = {0, 0};
    const std::string* partLists[2] = {&s.firstList, &s.secondList};
    for (int p = 0; p < 2; ++p)
      if (!partLists[p]->empty()) parts[p] = b.Add(Le32(b.Add(*partLists[p])) + std::string(34, '\0'));
    uint32_t slide = b.Add(std::string(8, '\0') + Le32(parts[0]) + Le32(parts[1]) + std::string(18, '\0'));
    entries += std::string(12, '\0') + Le32(slide);
  }
  std::string list = Le16(uint16_t(slides.size())) + std::string(14, '\0') + entries;
  if (list.size() < 32) list.resize(32, '\0');
  uint32_t slideList = b.Add(list);
  uint32_t h = b.Add(std::string(6, '\0') + Le32(slideList) + std::string(12, '\0'));
  std::string doc(146, '\0');
  doc.replace(34, 4, Le32(h));
  doc.replace(38, 4, Le32(f));
  doc.replace(42, 4, Le32(a));
  doc.replace(46, 4, Le32(d));
  uint32_t document = b.Add(doc);
  uint32_t l1 = b.Add(lists[1]), l2 = b.Add(lists[2]), l3 = b.Add(lists[3]), l0 = b.Add(lists[0]);
  b.Set(bObj, Pp4Builder::Object16(l0));
  b.Set(jObj, Pp4Builder::Object16(l1));
  b.Set(e, Pp4Builder::Object16(l2));
  b.Set(g, Pp4Builder::Object16(l3));
  return b.Stream(document, directoryFirst);
}

std::string Text(const std::string& stream, int32_t expected = 0) {
  CPp4TextConverter converter;
  StringSink sink;
  EXPECT_EQ(converter.Convert(stream, sink), expected);
  return sink.text;
}

}  // namespace

TEST(SlideconvPp4, DocumentListsThenSlides) {
  Pp4Builder b;
  const std::string lists[4] = {Pp4Builder::List({b.Block("part one")}), Pp4Builder::List({b.Block("part two")}),
                                Pp4Builder::List({b.Block("part three", 0, "fill")}),
                                Pp4Builder::List({b.Block("part four"), b.Block("")})};
  // The first part's separate blocks come before its list, also when the list holds them.
  std::string blocks = b.Block("body") + b.Block("separate");
  uint32_t separate = uint32_t(14 + b.Block("body").size());
  std::vector<Slide4> slides = {{Pp4Builder::List({b.Block("body"), b.Block("separate")}, separate), ""},
                                {"", ""},  // no parts: nothing
                                {Pp4Builder::List({b.Block("A\rB")}), Pp4Builder::List({b.Block("second part")})}};
  EXPECT_EQ(Text(Stream4(b, lists, slides)),
            "part one\r\npart two\r\npart three\r\npart four\r\n\r\n"
            "separate\r\nbody\r\nseparate\r\n"
            "A\r\nB\r\nsecond part\r\n");
}

TEST(SlideconvPp4, Variant102Rules) {
  Pp4Builder b(102);
  const std::string lists[4] = {Pp4Builder::List({b.Block("p1")}), Pp4Builder::List({b.Block("")}),
                                Pp4Builder::List({b.Block("p3")}), Pp4Builder::List({b.Block("p4")})};
  std::vector<Slide4> slides = {
      {Pp4Builder::List({b.Block("kept"), b.Block(""), b.Block("also")}),
       Pp4Builder::List({b.Block("flagged", 0x32), b.Block("unflagged", 0x31), b.Block("", 0x32)})}};
  // 58-byte records; an empty text is skipped on slides but written in the document's lists.
  EXPECT_EQ(Text(Stream4(b, lists, slides)), "p1\r\n\r\np3\r\np4\r\nkept\r\nalso\r\nflagged\r\n");
}

TEST(SlideconvPp4, LineEndsAndNul) {
  Pp4Builder b;
  const std::string lists[4] = {Pp4Builder::List({b.Block("A\rB"), b.Block("C\vD\nE"), b.Block(std::string("F\0G", 3))}),
                                Pp4Builder::List({}), Pp4Builder::List({}), Pp4Builder::List({})};
  EXPECT_EQ(Text(Stream4(b, lists, {})), "A\r\nB\r\nC\r\nD\nE\r\nF");
}

TEST(SlideconvPp4, IndexesAndOffsetsFromTheFileAreChecked) {
  Pp4Builder b;
  const std::string lists[4] = {Pp4Builder::List({b.Block("x")}), Pp4Builder::List({}), Pp4Builder::List({}),
                                Pp4Builder::List({})};
  std::string good = Stream4(b, lists, {});
  EXPECT_EQ(Text(good), "x\r\n");
  std::string badDocument = good;
  badDocument.replace(22, 2, Le16(0xFFFF));  // the document record's index beyond the directory
  EXPECT_EQ(Text(badDocument, SLIDECONV_E_FORMAT), "");
  std::string badDirectory = good;
  badDirectory.replace(8, 4, Le32(0xFFFFFF00u));
  EXPECT_EQ(Text(badDirectory, STG_E_READFAULT), "");
  // A block whose end mark never comes: the read past the stream fails, the text before stays.
  Pp4Builder c;
  const std::string open[4] = {Pp4Builder::List({c.Block("y"), c.Block("z", 0, "no mark", false)}),
                               Pp4Builder::List({}), Pp4Builder::List({}), Pp4Builder::List({})};
  EXPECT_EQ(Text(Stream4(c, open, {}, true), STG_E_READFAULT), "y\r\nz\r\n");
}

TEST(SlideconvPp4, ThroughTheLibrary) {
  Library lib;
  pel::testing::ScratchDir dir("pp4");
  Pp4Builder b;
  const std::string lists[4] = {Pp4Builder::List({b.Block("four")}), Pp4Builder::List({}), Pp4Builder::List({}),
                                Pp4Builder::List({})};
  std::string path = WriteDeck(dir / "p4.ppt", kNoClass, {{u"PP40", Stream4(b, lists, {{Pp4Builder::List({b.Block("slide")}), ""}})}});
  VesselHandle storage = VESSEL_NONE;
  ASSERT_GE(VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(WidePath(path).c_str()), VESSEL_MODE_READ, &storage), 0);
  ConvFileKind kind = PowerPoint(0);
  EXPECT_EQ(lib.check(storage, &kind, nullptr, nullptr), 0);
  EXPECT_EQ(kind.major, 4);
  VesselReleaseStorage(storage);
  TextRun run = ConvertToText(lib, path, PowerPoint(4));
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.text, "four\r\nslide\r\n");
}
