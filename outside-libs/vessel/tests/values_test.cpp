// Typed values: creation, references, lists that own their elements, and refusals.
#include <cstring>

#include "support.h"

namespace {

// Checks vessel's value calls from the caller's side, then its queries on real files. The value
// tests create typed blocks and follow each one through sharing, resizing and freeing, using
// VesselValueType as the probe: it answers 0 once a block is gone. The viewer test writes scratch
// files, opens them through vt::OpenedFile and passes a key value whose first four bytes choose
// the property.
TEST(VesselValues, CreatedZeroedWithTheirSizes) {
  struct {
    uint32_t type;
    uint32_t size;
    uint32_t bytes;
  } cases[] = {{VESSEL_VFK, 0, sizeof(ConvFileKind)}, {VESSEL_VII, 0, VESSEL_INFO_BYTES},
               {VESSEL_BIN, 10, 10},                  {VESSEL_STR, 4, 10},
               {VESSEL_LST, 3, 8 + 3 * sizeof(void*)}, {VESSEL_VFI, 0, sizeof(VesselElementName)}};
  // The requested size is in the type's own unit: 10 bytes for VESSEL_BIN, but 4 characters for
  // VESSEL_STR, which take 10 bytes with a 16-bit terminator.
  for (const auto& c : cases) {
    void* v = nullptr;
    ASSERT_EQ(VesselCreateValue(1, c.type, c.size, &v), 0);
    uint32_t bytes = 0;
    EXPECT_EQ(VesselValueType(v, &bytes), c.type);
    EXPECT_EQ(bytes, c.bytes);
    std::string zeros(bytes, '\0');
    // A new list is not all zeros, since its count is already set, so only that field is compared.
    if (c.type == VESSEL_LST) {
      EXPECT_EQ(static_cast<VesselList*>(v)->count, c.size);
    } else {
      EXPECT_EQ(std::memcmp(v, zeros.data(), bytes), 0);
    }
    EXPECT_EQ(VesselFreeValue(v), 0);
  }
  // Starts non-null so that the check below proves the refused call cleared it.
  void* v = reinterpret_cast<void*>(1);
  EXPECT_LT(VesselCreateValue(1, VESSEL_TYPE('X', 'Y', 'Z'), 0, &v), 0);
  EXPECT_EQ(v, nullptr);
  EXPECT_LT(VesselCreateValue(2, VESSEL_BIN, 1, &v), 0);
}

TEST(VesselValues, ReferencesAndListsOwnTheirElements) {
  void* list = nullptr;
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(VesselCreateValue(1, VESSEL_LST, 2, &list), 0);
  ASSERT_EQ(VesselCreateValue(1, VESSEL_VFK, 0, &a), 0);
  ASSERT_EQ(VesselCreateValue(1, VESSEL_VFK, 0, &b), 0);
  VesselListItems(static_cast<VesselList*>(list))[0] = a;
  VesselListItems(static_cast<VesselList*>(list))[1] = b;
  // Now a has two references and b one, so freeing the list drops a to one and releases b.
  EXPECT_EQ(VesselAddRef(a), 0);  // kept past the list, as a chosen format is
  EXPECT_EQ(VesselFreeValue(list), 0);
  EXPECT_EQ(VesselValueType(a, nullptr), VESSEL_VFK);
  EXPECT_EQ(VesselValueType(b, nullptr), 0u);  // freed with the list
  EXPECT_EQ(VesselFreeValue(a), 0);
  EXPECT_EQ(VesselValueType(a, nullptr), 0u);
  // A stale or foreign pointer is refused, never freed twice.
  EXPECT_LT(VesselFreeValue(a), 0);
  int local = 0;
  EXPECT_LT(VesselFreeValue(&local), 0);
  EXPECT_LT(VesselAddRef(&local), 0);
  EXPECT_EQ(VesselFreeValue(nullptr), 0);
}

TEST(VesselValues, ResizeKeepsTheLeadingBytes) {
  void* v = nullptr;
  ASSERT_EQ(VesselCreateValue(1, VESSEL_BIN, 4, &v), 0);
  std::memcpy(v, "abcd", 4);
  void* bigger = nullptr;
  ASSERT_EQ(VesselResizeValue(v, 1, 8, &bigger), 0);
  EXPECT_EQ(std::memcmp(bigger, "abcd\0\0\0\0", 8), 0);
  // The old pointer is dead after a resize, so only the new one is freed.
  EXPECT_EQ(VesselValueType(v, nullptr), 0u);
  VesselFreeValue(bigger);
}

}  // namespace

// What the viewer control asks of an opened file: its extension, whether it may be read, the
// password it is read with, and the viewer of its format.
TEST(VesselViewerQueries, ExtensionAccessPasswordAndTheTextViewer) {
  pel::testing::ScratchDir dir;
  pel::testing::WriteFile(dir / "note.txt", "晴れ\n");
  vt::OpenedFile f(dir / "note.txt");
  ASSERT_EQ(f.result, 0);
  void* key = nullptr;
  ASSERT_EQ(VesselCreateValue(1, VESSEL_VII, 0, &key), 0);
  uint32_t k = VESSEL_KEY_EXTENSION;
  std::memcpy(key, &k, 4);
  void* ext = nullptr;
  ASSERT_EQ(VesselGetProperty(f.file, 0, key, &ext, nullptr), 0);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(ext)), u"txt");
  VesselFreeValue(ext);
  // Starts at a value other than 0, so the check shows the call wrote its answer.
  int32_t answer = 7;
  EXPECT_EQ(VesselCheckAccess(f.file, 1, nullptr, &answer), 0);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(VesselCheckAccess(f.file, 2, u"secret", &answer), 0);
  EXPECT_LT(VesselCheckAccess(f.file, 3, nullptr, &answer), 0);
  EXPECT_LT(VesselCheckAccess(12345, 1, nullptr, &answer), 0);
  k = VESSEL_KEY_PASSWORD;
  std::memcpy(key, &k, 4);
  // The size is in bytes: six characters and the terminator, 7 * 2 = 14.
  EXPECT_EQ(VesselSetProperty(f.file, 0, key, u"secret", 14), 0);
  VesselFreeValue(key);

  void* viewer = nullptr;
  ASSERT_EQ(VesselFormatString(f.format, "FileViewer", &viewer), 0);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(viewer)), VESSEL_TEXT_VIEWER_CLSID);
  VesselFreeValue(viewer);
  pel::testing::WriteFile(dir / "data.bin", std::string("\x00\x01\x02\xff", 4));
  // Detection succeeds even for unrecognised bytes; it is the viewer lookup that refuses them.
  vt::OpenedFile binary(dir / "data.bin");
  ASSERT_EQ(binary.result, 0);
  EXPECT_EQ(VesselFormatString(binary.format, "FileViewer", &viewer), VESSEL_E_NOENGINE);
}
