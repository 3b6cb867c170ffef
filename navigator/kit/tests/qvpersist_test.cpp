// Persisted stock properties of a kit control from its DLGINIT record.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "com/control.h"
#include "qvkit/qvpersist.h"

namespace {

std::vector<uint8_t> Seed(const char* name) {
  std::ifstream f(std::string(PEL_TEST_DATA_DIR) + "/fuzz-kit_ctrlrecord/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(QvPersist, ExampleStreamOfATextEdit) {
  std::vector<uint8_t> rec = Seed("example.bin");
  ASSERT_FALSE(rec.empty());
  QvStockProps p;
  ASSERT_EQ(QvReadCtrlRecord(rec, true, &p), S_OK);
  EXPECT_EQ(p.version, 0x00010002u);
  EXPECT_EQ(p.extentX, 0x208E);
  EXPECT_EQ(p.extentY, 0x0595);
  EXPECT_EQ(p.mask, 0x4Du);
  EXPECT_EQ(p.foreColor, 0u);
  EXPECT_EQ(p.backColor, 0xFFFFFFu);
  EXPECT_EQ(p.font.size, 90000u);
  EXPECT_EQ(p.font.weight, 400);
  EXPECT_EQ(p.font.charset, 128);
  EXPECT_EQ(p.font.name, "ＭＳ Ｐゴシック");
  EXPECT_EQ(p.enabled, 1);
}

TEST(QvPersist, EveryPropertyAndSystemColourTranslated) {
  std::vector<uint8_t> rec = Seed("all.bin");
  QvStockProps p;
  ASSERT_EQ(QvReadCtrlRecord(rec, true, &p), S_OK);
  EXPECT_EQ(p.text, "tx");  // Text follows Caption into the one member
  COLORREF face = 0;
  ASSERT_EQ(OleTranslateColor(0x8000000F, nullptr, &face), S_OK);
  EXPECT_EQ(p.foreColor, face);
  EXPECT_NE(p.foreColor, 0x8000000Fu);
  EXPECT_EQ(p.backColor, 5u);
  EXPECT_EQ(p.borderStyle, 1);
  EXPECT_EQ(p.appearance, 1);
}

TEST(QvPersist, EveryCutIsRefused) {
  for (const char* seed : {"example.bin", "all.bin"}) {
    std::vector<uint8_t> rec = Seed(seed);
    // The example carries bytes the control's own exchange would read: its stock part ends
    // earlier, and the cuts that still hold it whole load.
    size_t whole = std::string(seed) == "example.bin" ? rec.size() - 7 : rec.size();
    for (size_t n = 0; n < whole; ++n) {
      std::vector<uint8_t> cut(rec.begin(), rec.begin() + long(n));
      QvStockProps p;
      EXPECT_EQ(QvReadCtrlRecord(cut, true, &p), E_INVALIDARG) << seed << " cut at " << n;
    }
  }
}

TEST(QvPersist, MalformedParts) {
  // A licence count larger than the record, a font of another class.
  std::vector<uint8_t> rec = Seed("example.bin");
  std::vector<uint8_t> big = rec;
  big[0] = 0xFF;
  big[3] = 0x7F;
  QvStockProps p;
  EXPECT_EQ(QvReadCtrlRecord(big, true, &p), E_INVALIDARG);
  std::vector<uint8_t> other = rec;
  other[4 + 24 + 1] ^= 1;  // first byte of the font's class id
  EXPECT_EQ(QvReadCtrlRecord(other, true, &p), E_INVALIDARG);
  std::vector<uint8_t> flag = rec;
  flag[4 + 24] = 1;
  EXPECT_EQ(QvReadCtrlRecord(flag, true, &p), E_INVALIDARG);
}

}  // namespace

#include "com/dlginit.h"

namespace {

// The road a kit dialog takes: the record from the module's resources, loaded by the control.
TEST(QvPersist, RecordFromTheResourcesLoadsIntoAControl) {
  std::vector<pel::com::DlgInitRecord> records;
  ASSERT_EQ(pel::com::LoadDlgInit(nullptr, 7100, &records), S_OK);
  const pel::com::DlgInitRecord* rec = pel::com::FindControlRecord(records, 1001);
  ASSERT_NE(rec, nullptr);
  QvStockProps p;
  ASSERT_EQ(QvReadCtrlRecord(rec->data, true, &p), S_OK);
  EXPECT_EQ(p.mask, 0x4Du);
  EXPECT_EQ(p.backColor, 0xFFFFFFu);
  EXPECT_EQ(p.font.name, "ＭＳ Ｐゴシック");
  EXPECT_EQ(p.enabled, 1);
}

// Written and read again: the same properties; the example stream, read and written, gives its
// own bytes again (its colours are already RGB).
TEST(QvPersist, WritingIsTheInverseOfReading) {
  std::vector<uint8_t> rec = Seed("example.bin");
  QvStockProps p;
  ASSERT_EQ(QvReadCtrlRecord(rec, true, &p), S_OK);
  CQvPropWriter w;
  ASSERT_EQ(QvWriteStockProps(w, true, p), S_OK);
  std::vector<uint8_t> stream(rec.begin() + 4, rec.end());  // past the empty licence
  ASSERT_LE(w.data().size(), stream.size());
  EXPECT_TRUE(std::equal(w.data().begin(), w.data().end(), stream.begin()));

  QvStockProps all;
  all.mask = 0xFF & ~QV_STOCK_CAPTION;
  all.extentX = -3;
  all.text = "漢字";
  all.foreColor = 0x123456;
  all.backColor = 0x654321;
  all.font.version = 1;
  all.font.name = "MS UI Gothic";
  all.font.size = 105000;
  all.borderStyle = 1;
  all.enabled = 1;
  all.appearance = 2;
  CQvPropWriter w2;
  ASSERT_EQ(QvWriteStockProps(w2, false, all), S_OK);
  CQvPropReader in(w2.data());
  QvStockProps back;
  ASSERT_EQ(QvReadStockProps(in, false, &back), S_OK);
  EXPECT_EQ(in.left(), 0u);
  EXPECT_EQ(back.extentX, -3);
  EXPECT_EQ(back.text, all.text);
  EXPECT_EQ(back.foreColor, all.foreColor);
  EXPECT_EQ(back.font.name, all.font.name);
  EXPECT_EQ(back.font.size, all.font.size);
  EXPECT_EQ(back.appearance, 2);

  all.text.assign(256, 'x');
  CQvPropWriter w3;
  EXPECT_EQ(QvWriteStockProps(w3, false, all), E_INVALIDARG);
  EXPECT_TRUE(w3.data().empty());  // nothing half-written
}

}  // namespace
