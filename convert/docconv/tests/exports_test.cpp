// docconv's exports as a host binds them, the kinds they list and the pairs they accept, and
// docconv-cli run as a user runs it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "com/errors.h"
#include "docconv/docconv.h"
#include "pel/testing.h"
#include "win32/windows.h"

namespace {

// Binds the library at run time. If loading or a lookup fails the pointers stay null, so each test
// asserts those it needs before calling them. The functions can be called only while this object
// lives, because its destructor unloads the module.
struct Library {
  Library() : module(LoadLibraryA("docconv.dll")) {
    if (module) {
      supported = reinterpret_cast<DocconvGetSupportedConvertProc>(
          GetProcAddress(module, "DOCCONV_Plfc_GetSupportedConvert"));
      convert = reinterpret_cast<DocconvConvertProc>(GetProcAddress(module, "DOCCONV_Plfc_Convert"));
    }
  }
  ~Library() {
    if (module) FreeLibrary(module);
  }
  HMODULE module;
  DocconvGetSupportedConvertProc supported = nullptr;
  DocconvConvertProc convert = nullptr;
};

// Starts from an all-zero record, so the rest of the name stays NUL; the list test compares whole
// records byte by byte and depends on it. At most 32 units are copied: "Text" takes 8 bytes.
ConvFileKind Kind(uint16_t kind, uint16_t cls, std::u16string_view name, uint16_t major, uint16_t minor) {
  ConvFileKind k{};
  k.kind = kind;
  k.cls = cls;
  std::memcpy(k.name, name.data(), std::min<size_t>(name.size(), 32) * 2);
  k.major = major;
  k.minor = minor;
  return k;
}

TEST(DocconvExports, BoundByNameAndOrdinal) {
  Library lib;
  ASSERT_NE(lib.module, nullptr);
  ASSERT_NE(lib.convert, nullptr);
  ASSERT_NE(lib.supported, nullptr);
  // MAKEINTRESOURCEA passes a number in place of a name. Both ways of binding must lead to the
  // same address.
  EXPECT_EQ(GetProcAddress(lib.module, MAKEINTRESOURCEA(10)), reinterpret_cast<FARPROC>(lib.convert));
  EXPECT_EQ(GetProcAddress(lib.module, MAKEINTRESOURCEA(11)), reinterpret_cast<FARPROC>(lib.supported));
  EXPECT_EQ(GetProcAddress(lib.module, MAKEINTRESOURCEA(12)), nullptr) << "no check-kind entry";
}

TEST(DocconvExports, ListsOneSourceAndTwoTargets) {
  Library lib;
  ASSERT_NE(lib.supported, nullptr);
  // The source pointer starts as a non-null value that points nowhere, so the call has to
  // overwrite it without looking at what it held.
  VesselList *sources = reinterpret_cast<VesselList*>(1), *targets = nullptr;
  ASSERT_EQ(lib.supported(&sources, &targets), 0);
  // The counts are asserted, not just expected, because the rows below read slots 0 and 1
  // directly.
  ASSERT_EQ(sources->count, 1u);
  ASSERT_EQ(targets->count, 2u);
  struct {
    const VesselList* list;
    uint32_t slot;
    ConvFileKind expected;
  } rows[] = {{sources, 0, Kind(0x10, 18, u"MS Word", 8, 0)},
              {targets, 0, Kind(0x10, 18, u"PL Scrivlet", 8, 0)},
              {targets, 1, Kind(0x20, 0, u"Text", 0, 0)}};
  for (const auto& row : rows) {
    const void* v = VesselListItems(row.list)[row.slot];
    uint32_t size = 0;
    EXPECT_EQ(VesselValueType(v, &size), VESSEL_VFK);
    // The message prints the length of the expected name, which tells the rows apart: 7, 11 or 4.
    EXPECT_EQ(std::memcmp(v, &row.expected, sizeof(ConvFileKind)), 0) << std::u16string(row.expected.name).size();
  }
  // The caller owns both lists and frees each one, after the loop, since the rows still point to
  // them.
  EXPECT_EQ(VesselFreeValue(sources), 0);
  EXPECT_EQ(VesselFreeValue(targets), 0);
}

TEST(DocconvExports, AcceptsOnlyItsPairs) {
  Library lib;
  ASSERT_NE(lib.convert, nullptr);
  const ConvFileKind word = Kind(0x10, 18, u"MS Word", 8, 0), scrivlet = Kind(0x10, 18, u"PL Scrivlet", 8, 0);
  ConvFileKind unterminated = Kind(0x20, 0, u"Text", 0, 0);
  // Replaces every NUL in the name by 'x', so the name begins with "Text" but never ends.
  for (char16_t& c : unterminated.name) c = c ? c : u'x';
  // STG_E_INVALIDHANDLE means that the pair was accepted, DOCCONV_E_UNSUPPORTED that it was
  // refused before the equally invalid handles mattered. Only the high half of the kind's low byte
  // decides the family: 0x24 counts as 0x20 and 0x1F as 0x10, but 0x30 is another family.
  struct {
    const char* what;
    ConvFileKind source, target;
    int32_t result;
  } cases[] = {
      // An accepted pair runs the conversion, which finds no source here.
      {"word-processor target", word, scrivlet, STG_E_INVALIDHANDLE},
      {"text", word, Kind(0x20, 0, u"Text", 0, 0), STG_E_INVALIDHANDLE},
      {"text: class and version not examined", word, Kind(0x20, 7, u"Text", 3, 1), STG_E_INVALIDHANDLE},
      {"text: only bits 4-7 of the kind", word, Kind(0x24, 0, u"Text", 0, 0), STG_E_INVALIDHANDLE},
      {"text of family 0x30", word, Kind(0x30, 0, u"Text", 0, 0), DOCCONV_E_UNSUPPORTED},
      {"text name in lower case", word, Kind(0x20, 0, u"text", 0, 0), DOCCONV_E_UNSUPPORTED},
      {"text name not terminated", word, unterminated, DOCCONV_E_UNSUPPORTED},
      {"word-processor target with kind 0x1F", word, Kind(0x1F, 18, u"PL Scrivlet", 8, 0), STG_E_INVALIDHANDLE},
      {"word-processor target of class 0", word, Kind(0x10, 0, u"PL Scrivlet", 8, 0), DOCCONV_E_UNSUPPORTED},
      {"word-processor target 8.1", word, Kind(0x10, 18, u"PL Scrivlet", 8, 1), DOCCONV_E_UNSUPPORTED},
      {"source 8.1", Kind(0x10, 18, u"MS Word", 8, 1), scrivlet, DOCCONV_E_UNSUPPORTED},
      {"source of class 0", Kind(0x10, 0, u"MS Word", 8, 0), scrivlet, DOCCONV_E_UNSUPPORTED},
      {"source of the text family", Kind(0x20, 18, u"MS Word", 8, 0), scrivlet, DOCCONV_E_UNSUPPORTED},
      {"source name in other case", Kind(0x10, 18, u"MS WORD", 8, 0), scrivlet, DOCCONV_E_UNSUPPORTED},
      {"source with kind 0x14", Kind(0x14, 18, u"MS Word", 8, 0), Kind(0x20, 0, u"Text", 0, 0), STG_E_INVALIDHANDLE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lib.convert(VESSEL_NONE, VESSEL_NONE, &c.source, &c.target), c.result) << c.what;
  // A null kind on either side is refused like an unknown one.
  EXPECT_EQ(lib.convert(VESSEL_NONE, VESSEL_NONE, nullptr, &word), DOCCONV_E_UNSUPPORTED);
  EXPECT_EQ(lib.convert(VESSEL_NONE, VESSEL_NONE, &word, nullptr), DOCCONV_E_UNSUPPORTED);
}

std::string Word97() { return pel::testing::DataPath("../../../../platform/com/tests/data/word97.doc"); }

TEST(DocconvCli, ListsAndRefusesAsAUserSeesIt) {
  pel::testing::ScratchDir dir;
  std::string cli = pel::testing::BinPath("docconv-cli");
  pel::testing::ProgramRun list = pel::testing::RunCaptured({cli, "--list"}, dir.path());
  // The space after \x92 also ends the escape: a hex escape takes in every hex digit that follows
  // it.
  EXPECT_EQ(list.code, 0) << list.err;
  // The arrow in UTF-8, as a UTF-8 terminal shows it.
  EXPECT_EQ(list.out, "MS Word 8.0 \xE2\x86\x92 PL Scrivlet 8.0\nMS Word 8.0 \xE2\x86\x92 Text\n");
  // The tool prints the conversion's result on standard output and exits with 0 for success or 1
  // for failure. The name is compared with its case, so "text" is refused, and --kind replaces the
  // target's kind word.
  struct {
    std::vector<std::string> options;
    const char* printed;
    int code;
  } cases[] = {
      {{"--target", "text"}, "0x800F0010\n", 1},
      {{"--target", "Text", "--kind", "0x24"}, "0x00000000\n", 0},
      {{"--target", "Text", "--kind", "0x30"}, "0x800F0010\n", 1},
      {{}, "0x00000000\n", 0},  // the word-processor document
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{cli};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(Word97());
    // All cases write to one path, so the last conversion has to succeed where the Text run has
    // already put its output.
    argv.push_back(dir / "out");
    pel::testing::ProgramRun run = pel::testing::RunCaptured(argv, dir.path());
    EXPECT_EQ(run.out, c.printed) << run.err;
    EXPECT_EQ(run.code, c.code);
  }
  pel::testing::ProgramRun missing = pel::testing::RunCaptured({cli, dir / "none.doc", dir / "out"}, dir.path());
  EXPECT_EQ(missing.code, 1);
  // 0x80030002 is STG_E_FILENOTFOUND. A source that cannot be opened is reported on standard
  // error, unlike the results above.
  EXPECT_NE(missing.err.find("0x80030002"), std::string::npos) << missing.err;
  // An option without its value is a usage error, with an exit code of its own, 2.
  EXPECT_EQ(pel::testing::RunCaptured({cli, "--kind"}, dir.path()).code, 2);
}

}  // namespace
