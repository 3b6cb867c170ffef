// The pass over the text-box story that pairs embedded objects with their anchors: a field
// separator carrying an object id takes the next anchor CP, the picture after it the same.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "docfixture/docfixture.h"
#include "docfixture/word97.h"
#include "outputfile.h"
#include "pel/testing.h"
#include "wordconverter.h"

namespace {

using docconv::KeyValue;

std::string Le32(uint32_t v) {
  return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
void Put32(std::string& s, size_t at, uint32_t v) { s.replace(at, 4, Le32(v)); }
uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// A document whose text-box story's run carries the picture location `location`, with
// `anchors` as the main drawing's anchor CPs (none: no anchor table).
std::string TextBoxDocument(const pel::testing::ScratchDir& dir, uint32_t location,
                            const std::vector<uint32_t>& anchors) {
  docfixture::Word97 doc;
  const std::u16string main = u"main\r", box = u"\x14\x01x\r\x14\x01\r";
  doc.pieces = {{main + box}};
  doc.ccp[0] = uint32_t(main.size());
  doc.ccp[6] = uint32_t(box.size());
  doc.chpxCuts = {0, uint32_t(main.size() * 2)};
  doc.textBoxCps = {0, 4, uint32_t(box.size())};
  std::string w, t;
  docfixture::BuildWord97(doc, &w, &t);
  // The second CHPX run gets the picture location instead of its bold: written lower in its
  // page, where the page has room.
  const uint32_t bte = Get32(w, 0xFA);
  const uint32_t page = Get32(t, bte + 8) * 512;
  const std::string chpx = std::string("\x06\x03\x6A", 3) + Le32(location);
  w.replace(page + 400, chpx.size(), chpx);
  w[page + 4 * 3 + 1] = char(400 / 2);
  if (!anchors.empty()) {
    std::string plc;
    for (uint32_t cp : anchors) plc += Le32(cp);
    Put32(w, 0x1DA, uint32_t(t.size()));
    Put32(w, 0x1DE, uint32_t(plc.size()));
    t += plc;
  }
  const std::string path = dir / "boxes.doc";
  EXPECT_TRUE(docfixture::WriteCompound(path, GUID{0x00020906, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}, 0,
                                        {docfixture::Node(u"WordDocument", false, w),
                                         docfixture::Node(u"1Table", false, t)}));
  return path;
}

std::vector<std::pair<int32_t, int32_t>> Entries(const docconv::CKeyValueTable& t) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (uint32_t i = 0; i < t.count; ++i) out.emplace_back(t[i].key, t[i].value);
  return out;
}

TEST(TextBoxObjects, SeparatorsTakeTheAnchorsInTurn) {
  using Pairs = std::vector<std::pair<int32_t, int32_t>>;
  struct Case {
    const char* what;
    uint32_t location;
    std::vector<uint32_t> anchors;
    Pairs objectIds, locations, byLocation;
  } cases[] = {
      {"two objects, two anchors", 77, {3, 9}, {{3, 77}, {9, 77}}, {{3, 77}, {9, 77}}, {{77, 9}}},
      {"one anchor for two separators", 77, {3}, {{3, 77}}, {{3, 77}}, {{77, 3}}},
      {"no anchor table: nothing paired", 77, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    pel::testing::ScratchDir dir;
    wptest::Opened doc(TextBoxDocument(dir, c.location, c.anchors));
    ASSERT_EQ(doc.result, 0) << c.what;
    docconv::CWordConverter conv;
    ASSERT_EQ(conv.m_reader.Open(doc.storage), 0) << c.what;
    ASSERT_EQ(conv.MapTextBoxObjects(doc.storage), 0) << c.what;
    EXPECT_EQ(Entries(conv.m_objectIds), c.objectIds) << c.what;
    EXPECT_EQ(Entries(conv.m_pictureLocations), c.locations) << c.what;
    EXPECT_EQ(Entries(conv.m_anchorsByLocation), c.byLocation) << c.what;
    EXPECT_EQ(conv.m_pictureLocation, 0xFFFFFFFFu) << "no location is left behind";
  }
  // A whole conversion runs the pass before the main text and goes through.
  pel::testing::ScratchDir dir;
  wptest::Opened doc(TextBoxDocument(dir, 77, {3, 9}));
  wptest::Output out;
  docconv::CWordConverter conv;
  ASSERT_EQ(conv.Run(doc.storage, out.root()), 0);
  EXPECT_EQ(conv.m_objectIds.count, 2u);
}

}  // namespace
