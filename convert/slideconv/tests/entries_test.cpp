// The converter trio as a host binds it: the kind lists, the version by class and by content,
// the pairs Convert accepts, the steps after a text conversion, and slideconv-cli.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "builders.h"
#include "com/errors.h"
#include "entries.h"
#include "fixtures.h"
#include "helper.h"
#include "win32/owned.h"

using namespace slideconv;
using namespace slideconv::test;

namespace {

// Sixteen bytes, the number 3 and twelve zeros, stand before the first record, which is of type
// 1000 and holds an empty record 1002.
std::string Ppt95Stream() { return Le32(3) + std::string(12, '\0') + Rec95(1000, Rec95(1002, "")); }
// The version is the second 32-bit number, at offset 4; the head is 28 bytes long in all.
std::string Pp4Head(uint32_t version) { return Le32(0) + Le32(version) + std::string(20, '\0'); }

// The first slide fills all three of its text lists and the second only the first list, so empty
// lists are converted too.
Deck97 SmallDeck() {
  Deck97 deck;
  deck.slides = {{{Bytes("first")}, {Bytes("shape")}, {Bytes("note")}}, {{Bytes("second")}, {}, {}}};
  return deck;
}

struct Checked {
  int32_t result;
  ConvFileKind kind;
};

// The check works on this function's own copy of the kind, which is handed back with the result. A
// refused file therefore shows the caller's seed, major version 0 by default. The open is tested
// with EXPECT because ASSERT cannot be used in a function that returns a value.
Checked Check(const Library& lib, const std::string& path, ConvFileKind kind = PowerPoint(0)) {
  VesselHandle storage = VESSEL_NONE;
  EXPECT_GE(VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(WidePath(path).c_str()), VESSEL_MODE_READ, &storage), 0);
  // Members in a braced list are evaluated from left to right, so the check has filled `kind`
  // before it is copied into the second member. Swapping the members of Checked would copy the
  // kind too early.
  Checked c{lib.check(storage, &kind, nullptr, nullptr), kind};
  VesselReleaseStorage(storage);
  return c;
}

std::string Cli(const std::vector<std::string>& args, int* code = nullptr) {
  pel::testing::ScratchDir dir("cli");
  std::vector<std::string> argv = {pel::testing::BinPath("slideconv-cli")};
  argv.insert(argv.end(), args.begin(), args.end());
  pel::testing::ProgramRun run = pel::testing::RunCaptured(argv, dir.path());
  if (code) *code = run.code;
  return run.out;
}

}  // namespace

TEST(SlideconvEntries, BoundByNameAndOrdinal) {
  Library lib;
  ASSERT_NE(lib.module, nullptr);
  ASSERT_TRUE(lib.convert && lib.supported && lib.check);
  // A host may bind by number as well as by name, so ordinals 10, 11 and 12 must stay with these
  // three functions, and both ways must reach the same address.
  EXPECT_EQ(GetProcAddress(lib.module, MAKEINTRESOURCEA(10)), reinterpret_cast<FARPROC>(lib.convert));
  EXPECT_EQ(GetProcAddress(lib.module, MAKEINTRESOURCEA(11)), reinterpret_cast<FARPROC>(lib.supported));
  EXPECT_EQ(GetProcAddress(lib.module, MAKEINTRESOURCEA(12)), reinterpret_cast<FARPROC>(lib.check));
}

TEST(SlideconvEntries, ListsThreeSourcesAndTwoTargetsInOrder) {
  Library lib;
  ASSERT_NE(lib.supported, nullptr);
  VesselList *sources = nullptr, *targets = nullptr;
  ASSERT_EQ(lib.supported(&sources, &targets), 0);
  ASSERT_EQ(sources->count, 3u);
  ASSERT_EQ(targets->count, 2u);
  // The sources come first and the targets after them: indexes 0 to 2 are looked up in the first
  // list, and 3 and 4 become items 0 and 1 of the second.
  const ConvFileKind expected[5] = {PowerPoint(4), PowerPoint(7), PowerPoint(8), Kind(0x10, 18, u"PL Drawen", 9, 0),
                                    TextKind()};
  for (int i = 0; i < 5; ++i) {
    const auto* k = static_cast<const ConvFileKind*>(VesselListItems(i < 3 ? sources : targets)[i < 3 ? i : i - 3]);
    // The whole record is compared, including the part of the name after its terminator, so unused
    // bytes have to match as well as the fields.
    EXPECT_EQ(std::memcmp(k, &expected[i], sizeof(ConvFileKind)), 0) << i;
  }
  VesselFreeValue(sources);
  VesselFreeValue(targets);
  int code = 0;
  EXPECT_EQ(Cli({"--list"}, &code),
            "source MS PowerPoint 4.0\nsource MS PowerPoint 7.0\nsource MS PowerPoint 8.0\n"
            "target PL Drawen 9.0\ntarget Text 0.0\n");
  EXPECT_EQ(code, 0);
}

TEST(SlideconvEntries, VersionByClassAndByContent) {
  Library lib;
  ASSERT_NE(lib.check, nullptr);
  pel::testing::ScratchDir dir("kinds");
  std::string deck97 = Stream97(SmallDeck());
  struct Case {
    const char* name;
    GUID cls;
    std::vector<Stream> streams;
    int32_t result;
    // Failing cases expect 0 here because Check starts from major version 0 and a failed check
    // must leave it alone.
    uint16_t major;
  } cases[] = {
      // The class marks PowerPoint 95: no stream is read (there is none).
      {"class95", kClass95, {}, 0, 7},
      {"class97", kClass97, {{u"Other", "x"}}, 0, 8},
      {"pp4", kNoClass, {{u"PP40", Pp4Head(4)}}, 0, 4},
      {"ppt95", kNoClass, {{u"PowerPoint Document", Ppt95Stream()}}, 0, 7},
      // A "PP40" of another version and a first record 1000: PowerPoint 97.
      {"ppt97", kNoClass, {{u"PP40", Pp4Head(3)}, {u"PowerPoint Document", deck97}}, 0, 8},
      {"unknown", kNoClass, {{u"PowerPoint Document", Rec(0, 1001, std::string(40, '\0'))}},
       SLIDECONV_E_NOTPRESENTATION, 0},
      {"nostreams", kNoClass, {{u"WordDocument", "x"}}, STG_E_FILENOTFOUND, 0},
      {"shortpp40", kNoClass, {{u"PP40", "short"}}, STG_E_READFAULT, 0},
  };
  for (const Case& c : cases) {
    Checked got = Check(lib, WriteDeck(dir / c.name, c.cls, c.streams));
    EXPECT_EQ(got.result, c.result) << c.name;
    EXPECT_EQ(got.kind.major, c.major) << c.name;
    // Name and minor version are looked at only when the check succeeded, since a failure does not
    // fill them.
    if (c.result == 0) {
      EXPECT_EQ(std::u16string(got.kind.name), u"MS PowerPoint") << c.name;
      EXPECT_EQ(got.kind.minor, 0) << c.name;
    }
  }
  // Only the low byte's high nibble is the family.
  std::string pp4 = WriteDeck(dir / "family", kNoClass, {{u"PP40", Pp4Head(4)}});
  // 0x0110 has the low byte 0x10, whose high nibble is 1, and passes. 0x20 has the nibble 2 and is
  // refused, and the third kind has the right nibble but class 0 instead of 18.
  EXPECT_EQ(Check(lib, pp4, Kind(0x0110, 18, u"", 0, 0)).result, 0);
  EXPECT_EQ(Check(lib, pp4, Kind(0x20, 18, u"", 0, 0)).result, SLIDECONV_E_NOTPRESENTATION);
  EXPECT_EQ(Check(lib, pp4, Kind(0x10, 0, u"", 0, 0)).result, SLIDECONV_E_NOTPRESENTATION);
}

TEST(SlideconvEntries, OutputsOfCheckFileKind) {
  Library lib;
  pel::testing::ScratchDir dir("outs");
  std::string path = WriteDeck(dir / "d.ppt", kClass97, {{u"PowerPoint Document", Stream97(SmallDeck())}});
  VesselHandle storage = VESSEL_NONE;
  ASSERT_GE(VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(WidePath(path).c_str()), VESSEL_MODE_READ, &storage), 0);
  void* value = nullptr;
  // The record is made as a counted Vessel value, not on the stack as in the other tests, because
  // the check hands out a further reference to it that is released with VesselFreeValue.
  ASSERT_EQ(VesselCreateValue(1, VESSEL_VFK, 0, &value), 0);
  auto* kind = static_cast<ConvFileKind*>(value);
  kind->kind = 0x10;
  kind->cls = 18;
  ConvFileKind* out = nullptr;
  // Starts as a non-null dummy, so the check has to overwrite it in any case; otherwise the
  // release below would be given the address 1.
  void* property = reinterpret_cast<void*>(1);
  EXPECT_EQ(lib.check(storage, kind, &out, &property), 0);
  EXPECT_EQ(out, kind);  // the record itself, with a reference for the caller
  EXPECT_EQ(kind->major, 8);
  // Releases only the reference that came through `out`. The record must outlive it, which the
  // type query below shows before the test gives up its own reference.
  VesselFreeValue(out);
  VesselFreeValue(property);
  EXPECT_EQ(VesselValueType(kind, nullptr), VESSEL_VFK) << "the caller's reference is still there";
  VesselFreeValue(kind);
  VesselReleaseStorage(storage);
}

TEST(SlideconvEntries, AnEarlierOutOfMemoryDoesNotFailLaterChecks) {
  pel::testing::ScratchDir dir("oom");
  std::string path = WriteDeck(dir / "d.ppt", kClass97, {});
  VesselHandle storage = VESSEL_NONE;
  ASSERT_GE(VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(WidePath(path).c_str()), VESSEL_MODE_READ, &storage), 0);
  g_outOfMemory = 1;  // as a failed creation in an earlier call leaves it
  ConvFileKind kind = PowerPoint(0);
  // Called directly and not through Library, so that it goes with the flag set above. Success
  // shows that the check does not take an old value of the flag for a failure of its own.
  EXPECT_EQ(CheckFileKind(storage, &kind, nullptr, nullptr), 0);
  EXPECT_EQ(kind.major, 8);
  VesselReleaseStorage(storage);
}

TEST(SlideconvEntries, PairsConvertAccepts) {
  Library lib;
  ASSERT_NE(lib.convert, nullptr);
  pel::testing::ScratchDir dir("pairs");
  std::string path = WriteDeck(dir / "d.ppt", kClass97, {{u"PowerPoint Document", Stream97(SmallDeck())}});
  // The refused rows stay close to an accepted pair: another minor or major version, or a name
  // that differs only in the case of its letters. Each shows one field that has to match exactly.
  struct Case {
    ConvFileKind source, target;
    int32_t result;
  } cases[] = {
      {PowerPoint(8), TextKind(), 0},
      {PowerPoint(8, 1), TextKind(), SLIDECONV_E_UNSUPPORTED},
      {Kind(0x10, 18, u"MS Powerpoint", 8, 0), TextKind(), SLIDECONV_E_UNSUPPORTED},
      {Kind(0x10, 18, u"ms powerpoint", 8, 0), TextKind(), SLIDECONV_E_UNSUPPORTED},
      {PowerPoint(9), TextKind(), SLIDECONV_E_UNSUPPORTED},
      {PowerPoint(8), Kind(0x22, 0, u"Text", 0, 0), 0},  // the text family by its nibble
      {PowerPoint(8), Kind(0x20, 0, u"Text", 1, 0), SLIDECONV_E_UNSUPPORTED},
      {PowerPoint(8), Kind(0x10, 18, u"PL Drawen", 8, 0), SLIDECONV_E_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    TextRun run = ConvertToText(lib, path, c.source, c.target);
    // The name is UTF-16, so a failure message gives its length and the minor version to tell the
    // rows apart.
    EXPECT_EQ(run.result, c.result) << std::u16string(c.source.name).size() << " " << c.source.minor;
    // A refused pair writes nothing.
    EXPECT_EQ(run.text.empty(), c.result != 0);
  }
  // The figure-document target is accepted as a pair and converted; this deck's slides have no
  // size, so no page opens and the conversion fails.
  EXPECT_EQ(ConvertToText(lib, path, PowerPoint(8), Kind(0x10, 18, u"PL Drawen", 9, 0)).result, int32_t(0x80004005));
}
