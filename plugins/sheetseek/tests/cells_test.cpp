// The cell store, its allocator and the attribute store's reader.
#include <gtest/gtest.h>

#include "cellstore.h"
#include "docfixture/docfixture.h"
#include "pel/testing.h"
#include "vessel/vessel.h"

namespace {

using namespace sheetseek;
using docfixture::Le16;
using docfixture::Le32;

std::string SubRecord(std::u16string_view text) {
  std::string body = Le16(0) + docfixture::LeWide(text) + Le16(0);
  return Le16(1) + Le16(uint16_t(body.size() + 4)) + body;
}

bool Store(Sheet* s, int column, int row, const std::string& data) {
  return s->Store(column, row, reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

TEST(SheetseekCells, SparseIndexKeepsGroupsBlocksAndRanges) {
  auto book = Workbook::Create();
  bool full = false;
  Sheet* s = book->AddSheet(&full);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name(), u"Sheet1");
  ASSERT_TRUE(Store(s, 0, 5, SubRecord(u"first")));
  ASSERT_TRUE(Store(s, 0, 5, SubRecord(u"second")));
  std::string data;
  ASSERT_TRUE(s->Read(0, 5, &data));
  EXPECT_EQ(data, SubRecord(u"second"));

  ASSERT_TRUE(Store(s, 255, 5, SubRecord(u"far")));
  EXPECT_EQ(s->BlockCount(5), 2u);
  int first = -1, last = -1;
  ASSERT_TRUE(s->RowColumns(5, &first, &last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 255);

  ASSERT_TRUE(Store(s, 3, 0, SubRecord(u"top")));
  ASSERT_TRUE(Store(s, 3, 31999, SubRecord(u"bottom")));
  ASSERT_TRUE(Store(s, 3, 16000, SubRecord(u"middle")));
  EXPECT_EQ(s->GroupCount(), 3u);
  EXPECT_EQ(s->FirstRow(3), 0);
  EXPECT_EQ(s->LastRow(3), 31999);
  ASSERT_TRUE(s->Read(3, 16000, &data));
  EXPECT_EQ(data, SubRecord(u"middle"));
  int fc, lc, fr, lr;
  ASSERT_TRUE(s->Bounds(&fc, &lc, &fr, &lr));
  EXPECT_EQ(std::vector<int>({fc, lc, fr, lr}), std::vector<int>({0, 255, 0, 31999}));

  // A nine-byte text sub-record is empty; negative and outside positions are ignored.
  ASSERT_TRUE(Store(s, 7, 7, std::string(9, 'x')));
  EXPECT_FALSE(s->Read(7, 7, &data));
  EXPECT_TRUE(Store(s, -1, 2, SubRecord(u"x")));
  EXPECT_TRUE(Store(s, 2, 32000, SubRecord(u"x")));
  EXPECT_FALSE(s->RowColumns(2, &first, &last));
}

TEST(SheetseekCells, WorkbookRefusesTheSheetAfter256) {
  auto book = Workbook::Create();
  bool full = false;
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(book->AddSheet(&full));
  EXPECT_FALSE(book->AddSheet(&full));
  EXPECT_TRUE(full);
}

TEST(SheetseekCells, AllocatorMergesNeighboursAndSplitsLargeBlocks) {
  Allocator a;
  uint8_t* x = a.Allocate(100);
  uint8_t* y = a.Allocate(100);
  uint8_t* z = a.Allocate(100);  // keeps y from the page's end
  ASSERT_TRUE(x && y && z);
  EXPECT_EQ(Allocator::SizeOf(x), 100u);
  a.Free(x);
  EXPECT_EQ(a.ListLength(0), 1u);
  a.Free(y);
  EXPECT_EQ(a.ListLength(0), 0u);
  ASSERT_EQ(a.ListLength(1), 1u);
  EXPECT_EQ(Allocator::SizeOf(a.ListHead(1)), 204u);
  // The merged block serves a smaller request and keeps the rest free.
  uint8_t* w = a.Allocate(50);
  EXPECT_EQ(w, x);
  EXPECT_EQ(Allocator::SizeOf(w), 50u);
  EXPECT_EQ(a.ListLength(1), 1u);
  EXPECT_EQ(Allocator::SizeOf(a.ListHead(1)), 150u);
  // The smallest block is 10 bytes; whole pages chain.
  EXPECT_EQ(Allocator::SizeOf(a.Allocate(1)), 10u);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(a.Allocate(1000));
  EXPECT_EQ(a.pages(), 2u);
  EXPECT_EQ(a.Allocate(40000), nullptr);
}

// A "Form" stream read through vessel from a compound file.
int LoadForm(const std::string& form, AttributeStore* store) {
  pel::testing::ScratchDir dir;
  std::string path = dir / "form.bin";
  EXPECT_TRUE(docfixture::WriteCompound(path, GUID{}, 0, {{u"Form", false, form}}));
  std::u16string wide(path.begin(), path.end());
  VesselHandle file = VESSEL_NONE, stream = VESSEL_NONE;
  EXPECT_EQ(VesselOpenFile(VESSEL_NONE, 4, reinterpret_cast<const WCHAR*>(wide.c_str()), &file), 0);
  void* name = nullptr;
  VesselCreateValue(1, VESSEL_VFI, 0, &name);
  auto* e = static_cast<VesselElementName*>(name);
  e->kind = 3;
  std::char_traits<char16_t>::copy(e->name, u"Form", 5);
  EXPECT_EQ(VesselOpenStream(file, 0x10003, name, &stream), 0);
  VesselFreeValue(name);
  int r;
  {
    framekit::ArchiveReader in(stream);
    r = store->Load(in, form.size());
  }
  VesselCloseStream(stream);
  VesselCloseFile(file);
  return r;
}

std::string FormRecord(uint32_t element, const std::string& attributes) {
  return Le32(uint32_t(attributes.size() + 8)) + Le32(element) + attributes;
}

TEST(SheetseekCells, AttributeStoreReadsCurrentAndOldNumbers) {
  AttributeStore store;
  std::string text = docfixture::LeWide(u"ab") + Le16(0);
  std::string current = Le16(0) + Le16(0x101) +
                        FormRecord(0x1000000, Le16(0x8001) + Le16(0x1005) + Le16(7) + Le16(0x4000) +
                                                  Le32(uint32_t(text.size())) + text + Le16(0x4FFF) + Le32(300) +
                                                  std::string(300, 'z')) +
                        FormRecord(0x1000000, Le16(0x1005) + Le16(9)) + Le32(0);
  ASSERT_EQ(LoadForm(current, &store), AttributeStore::kOk);
  std::string v;
  ASSERT_TRUE(store.Copy(0x1000000, 1, &v));
  EXPECT_EQ(v, std::string(1, '\1'));
  ASSERT_TRUE(store.Copy(0x1000000, 0x1005, &v));
  EXPECT_EQ(v, Le16(9));  // the second record replaced it
  ASSERT_TRUE(store.Copy(0x1000000, 0x4000, &v));
  EXPECT_EQ(v, text);
  EXPECT_EQ(store.Length(0x1000000, 0x4FFF), -1);  // beyond the known numbers: skipped
  EXPECT_FALSE(store.Has(0));                      // version above 0x100

  // Version 0x0001: old numbers, element 0 gets attribute 33.
  AttributeStore old;
  std::string oldForm = Le16(0) + Le16(1) + FormRecord(5, Le16(9) + Le16(4176) + Le16(1) + Le16(12305) +
                                                           Le32(1) + Le32(2) + Le16(77)) +
                        Le32(0);
  ASSERT_EQ(LoadForm(oldForm, &old), AttributeStore::kOk);
  EXPECT_EQ(old.Length(0, 33), 1);
  EXPECT_EQ(old.Length(5, 5), 1);           // 9 -> 5, a flag
  EXPECT_TRUE(old.Copy(5, 20, &v));          // 4176 with a non-zero word -> 32788: flag 20 set
  EXPECT_EQ(v, std::string(1, '\1'));
  EXPECT_EQ(old.Length(5, 12288), 8);       // 12305 -> 12288, eight bytes
  EXPECT_EQ(old.Length(5, 77 | 0xFFF), -1);  // unknown old number

  AttributeStore bad;
  EXPECT_EQ(LoadForm(Le16(0) + Le16(0x200), &bad), AttributeStore::kVersion);
  EXPECT_EQ(LoadForm(Le16(0) + Le16(0x101) + FormRecord(1, Le16(0xFFFF)), &bad), AttributeStore::kMalformed);
  // A length far past the stream is refused without a huge allocation.
  EXPECT_EQ(LoadForm(Le16(0) + Le16(0x101) + FormRecord(1, Le16(0x4000) + Le32(0xFFFFFFF0u) + "ab"), &bad),
            AttributeStore::kMalformed);
}

}  // namespace
