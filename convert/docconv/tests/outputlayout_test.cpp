// The output document's layout: the elements a conversion creates in the root storage, read
// back in the order it creates them, for LibreOffice documents of every kind the fixtures hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "outputfile.h"
#include "pel/testing.h"
#include "values.h"
#include "win32/codepage.h"
#include "wordconverter.h"

namespace {

// The place of each root element in the layout; the summary copy comes with the set-up,
// between the bookmarks' names and the editing settings.
const std::map<std::u16string, double>& Places() {
  static const std::map<std::u16string, double> places = {
      {u"TextLayoutStyle", 1}, {u"DocumentViewStyles", 2}, {u"PageLayoutStyle", 3}, {u"MarkTag", 4},
      {u"\x05SummaryInformation", 4.5}, {u"\x05" u"DocumentSummaryInformation", 4.5},
      {u"DocumentEditStyles", 5}, {u"HtmlAdditionalData", 6}, {u"FigureData", 7}, {u"DocumentText", 8},
      {u"DocumentTextPositionTables", 9}, {u"LayoutBoxText", 10}, {u"LayoutBox", 11},
      {u"LayoutBoxTextPositionTables", 12}, {u"Header", 13}, {u"PageLayoutStyleHeader", 14},
      {u"DocumentPeripheral", 15}, {u"Footnote", 16}, {u"FootnotePositionTables", 17}, {u"FootnoteLink", 18},
      {u"Frame", 19}, {u"FrameName", 19.5}, {u"EmbedFrame", 20}, {u"EmbedItems", 21}, {u"Note", 22},
      {u"Figure", 23}, {u"Font", 24}};
  return places;
}

struct Created {
  VesselHandle root = VESSEL_NONE;
  std::vector<std::u16string> names;
};

void Observe(void* context, VesselHandle parent, const char16_t* name, uint32_t mode) {
  auto* c = static_cast<Created*>(context);
  if (parent == c->root && mode != 0x10003 && name) c->names.emplace_back(name);
}

// The root elements a conversion of the fixture creates, in order.
std::vector<std::u16string> CreatedBy(const char* fixture) {
  wptest::Opened doc(pel::testing::DataPath(fixture));
  EXPECT_EQ(doc.result, 0) << fixture;
  wptest::Output out;
  Created created;
  created.root = out.root();
  docconv::SetOpenObserver(Observe, &created);
  docconv::CWordConverter c;
  EXPECT_EQ(c.Run(doc.storage, out.root()), 0) << fixture;
  docconv::SetOpenObserver(nullptr, nullptr);
  return created.names;
}

std::string Narrow(const std::u16string& s) { return pel::cp932::FromUtf16(s).value_or("?"); }

TEST(OutputLayout, ElementsAreCreatedOnceInTheLayoutsOrder) {
  std::set<std::u16string> seen;
  for (const char* fixture : {"plain.doc", "words.doc", "everything.doc", "boxes.doc", "pictures.doc", "background.doc", "notes.doc", "marks.doc",
                              "watermark.doc", "table.doc", "fields.doc", "styles.doc", "lists.doc", "props.doc", "ole.doc"}) {
    const std::vector<std::u16string> names = CreatedBy(fixture);
    double last = 0;
    std::set<std::u16string> once;
    for (const std::u16string& name : names) {
      auto place = Places().find(name);
      ASSERT_NE(place, Places().end()) << fixture << ": " << Narrow(name) << " is not an element of the layout";
      EXPECT_GE(place->second, last) << fixture << ": " << Narrow(name) << " comes too late";
      EXPECT_TRUE(once.insert(name).second) << fixture << ": " << Narrow(name) << " created twice";
      last = place->second;
      seen.insert(name);
    }
    EXPECT_TRUE(once.count(u"DocumentEditStyles") && once.count(u"DocumentText")) << fixture;
  }
  // The fixtures between them reach most of the layout.
  for (const char16_t* name : {u"MarkTag", u"HtmlAdditionalData", u"FigureData", u"LayoutBoxText", u"LayoutBox",
                               u"Header", u"DocumentPeripheral", u"Footnote", u"FootnoteLink", u"Frame",
                               u"EmbedFrame", u"EmbedItems", u"Figure", u"Font"})
    EXPECT_TRUE(seen.count(name)) << Narrow(name);
}

// words.doc: paragraphs of text and nothing else.
TEST(OutputLayout, DocumentOfTextAloneHasOnlyTheAlwaysElements) {
  const std::vector<std::u16string> names = CreatedBy("words.doc");
  const std::set<std::u16string> absent = {u"MarkTag", u"HtmlAdditionalData", u"FigureData", u"LayoutBoxText",
                                           u"LayoutBox", u"LayoutBoxTextPositionTables", u"Header",
                                           u"PageLayoutStyleHeader", u"DocumentPeripheral", u"Footnote",
                                           u"FootnotePositionTables", u"FootnoteLink", u"Frame", u"FrameName",
                                           u"EmbedFrame", u"EmbedItems", u"Note", u"Figure"};
  for (const std::u16string& name : names) EXPECT_FALSE(absent.count(name)) << Narrow(name);
  std::set<std::u16string> got(names.begin(), names.end());
  EXPECT_TRUE(got.count(u"DocumentEditStyles"));
  EXPECT_TRUE(got.count(u"DocumentText"));
}

}  // namespace

namespace {

// everything.doc: an inline PNG and JPEG, a rectangle, a text box and a page colour, as
// LibreOffice writes them; docconv-cli's output as gsf and python3-olefile list it.
TEST(OutputLayout, LibreOfficeDocumentOfEveryKindThroughTheTool) {
  pel::testing::ScratchDir dir;
  const std::string out = wptest::ConvertWithTheTool(dir, pel::testing::DataPath("everything.doc"));
  auto gsf = pel::testing::RunCaptured({"/usr/bin/gsf", "list", out}, dir.path());
  if (gsf.code == 127 || gsf.code == -1) GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
  ASSERT_EQ(gsf.code, 0) << gsf.err;
  auto ole = pel::testing::RunCaptured(
      {"/usr/bin/python3", "-c",
       "import sys, olefile; print('\\n'.join('/'.join(e) for e in olefile.OleFileIO(sys.argv[1]).listdir(True, True)))",
       out},
      dir.path());
  ASSERT_EQ(ole.code, 0) << ole.err;
  for (const char* name : {"Frame", "FrameName", "EmbedFrame", "EmbedItems/EmbeddingInfo", "LayoutBox",
                           "LayoutBoxText", "Figure", "HtmlAdditionalData", "FigureData/main_data"}) {
    EXPECT_NE(gsf.out.find(name), std::string::npos) << name << "\n" << gsf.out;
    EXPECT_NE(ole.out.find(name), std::string::npos) << name << "\n" << ole.out;
  }
  // Two pictures, the rectangle and the text box.
  EXPECT_EQ(wptest::StreamOf(out, u"Frame").size(), 16u + 4 * 60);
  const std::string background = wptest::StreamOf(out, u"HtmlAdditionalData");
  ASSERT_EQ(background.size(), 40u);
  EXPECT_EQ(background.substr(30, 4), std::string("\0\xCC\xEE\xFF", 4)) << "#FFEECC as 0x00BBGGRR";
}

}  // namespace

namespace {

// footnote-drawing.doc: LibreOffice's rectangle moved into the footnote (footnote_drawing.py),
// its FSPA at the footnote character's CP. Footnote drawings share the main text's part.
TEST(OutputLayout, DrawingInAFootnoteGoesToTheMainPart) {
  pel::testing::ScratchDir dir;
  const std::string out = wptest::ConvertWithTheTool(dir, pel::testing::DataPath("footnote-drawing.doc"));
  auto ole = pel::testing::RunCaptured(
      {"/usr/bin/python3", "-c",
       "import sys, olefile\n"
       "o = olefile.OleFileIO(sys.argv[1])\n"
       "print('\\n'.join('/'.join(e) for e in o.listdir(True, True)))",
       out},
      dir.path());
  if (ole.code != 0 && ole.err.find("olefile") != std::string::npos) GTEST_SKIP() << "python3-olefile is not installed";
  ASSERT_EQ(ole.code, 0) << ole.err;
  std::vector<std::string> parts;
  for (size_t at = 0; (at = ole.out.find("FigureData/", at)) != std::string::npos; ++at)
    parts.push_back(ole.out.substr(at, ole.out.find_first_of("/\n", at + 11) - at));
  ASSERT_FALSE(parts.empty()) << "the footnote's rectangle made no figure\n" << ole.out;
  for (const std::string& part : parts) EXPECT_EQ(part, "FigureData/main_data");
  // The part is opened at the first drawing met, here in the notes' pass: after the main
  // text, before the footnote text is written.
  const std::vector<std::u16string> names = CreatedBy("footnote-drawing.doc");
  const auto figures = std::find(names.begin(), names.end(), u"FigureData");
  ASSERT_NE(figures, names.end());
  EXPECT_EQ(std::count(names.begin(), names.end(), u"FigureData"), 1);
  EXPECT_LT(figures - names.begin(), std::find(names.begin(), names.end(), u"Footnote") - names.begin());
  EXPECT_GT(figures - names.begin(), std::find(names.begin(), names.end(), u"DocumentText") - names.begin());
  // One frame, the rectangle's figure, and the footnote text beside it.
  EXPECT_EQ(wptest::StreamOf(out, u"Frame").size(), 16u + 60);
  EXPECT_FALSE(wptest::StreamOf(out, u"Footnote").empty());
}

}  // namespace

namespace {

// ole.doc: LibreOffice's embedded object (an OLE storage it keeps as stored, with a picture)
// in an EMBED field; docconv-cli copies its storage into the embedded item unchanged.
TEST(OutputLayout, EmbeddedObjectsStreamsAreCopiedByteForByte) {
  pel::testing::ScratchDir dir;
  const std::string source = pel::testing::DataPath("ole.doc");
  const std::string out = wptest::ConvertWithTheTool(dir, source);
  auto compared = pel::testing::RunCaptured(
      {"/usr/bin/python3", "-c",
       "import sys, olefile\n"
       "s, o = olefile.OleFileIO(sys.argv[1]), olefile.OleFileIO(sys.argv[2])\n"
       "pool = [e for e in s.listdir(True, False) if e[0] == 'ObjectPool' and len(e) > 2]\n"
       "items = sorted({e[1] for e in o.listdir(True, True) if e[0] == 'EmbedItems' and len(e) > 1 and e[1] != 'EmbeddingInfo'})\n"
       "print('items', len(items), 'streams', len(pool))\n"
       "for e in pool:\n"
       "    t = ['EmbedItems', items[0]] + e[2:]\n"
       "    same = o.exists('/'.join(t)) and o.openstream(t).read() == s.openstream(e).read()\n"
       "    print('same' if same else 'differs', repr('/'.join(e[2:])))\n",
       source, out},
      dir.path());
  if (compared.code != 0 && compared.out.find("olefile") != std::string::npos) GTEST_SKIP() << "python3-olefile is not installed";
  ASSERT_EQ(compared.code, 0) << compared.out << compared.err;
  EXPECT_NE(compared.out.find("items 1 streams 6\n"), std::string::npos) << compared.out;
  EXPECT_EQ(compared.out.find("differs"), std::string::npos) << compared.out;
  EXPECT_NE(compared.out.find("same 'WordDocument'"), std::string::npos) << compared.out;
}

}  // namespace
