// Opening and closing, the result codes of an open, the export table and the file's blocks.
#include <dlfcn.h>

#include "helpers.h"
#include "win32/stateroot.h"
#include "win32/exports.h"

using namespace morphtest;
using pel::testing::ScratchDir;

namespace {

const char* kWords = "あ,0,0,100,名詞,一般,*,*,*,*,あ,ア,ア\n";

std::string Patched(const ScratchDir& dir, const std::string& from, const char* name,
                    const std::vector<std::pair<size_t, uint8_t>>& bytes, size_t cut = std::string::npos) {
  std::string data = pel::testing::ReadFile(from);
  for (auto [at, value] : bytes) data[at] = char(value);
  if (cut != std::string::npos) data.resize(cut);
  const std::string path = dir / name;
  pel::testing::WriteFile(path, data);
  return path;
}

}  // namespace

TEST(MorphOpen, ResultCodesOfTheOpen) {
  ScratchDir dir;
  CloseAll closer;
  const std::string good = CompileTiny(dir, kWords);
  pel::testing::RunProgram({"mkdir", "-p", dir / "folder.dic"});
  pel::testing::WriteFile(dir / "NUL.dic", pel::testing::ReadFile(good));
  pel::testing::WriteFile(dir / "con.txt.dic", pel::testing::ReadFile(good));
  const std::string deep = dir.path() + "/" + std::string(257 - dir.path().size() - 1 - 4, 'x') + ".dic";
  ASSERT_EQ(deep.size(), 257u);
  const uint32_t dirOffset = 128;
  struct Case {
    std::string path;
    int16_t result;
  } cases[] = {
      {good, 0},
      {"tiny.dic", 2},                     // relative
      {"C:tiny.dic", 2},                   // drive without a backslash: not absolute
      {deep, 2},                           // 257 bytes
      {dir / "NUL.dic", 2},                // reserved device name
      {dir / "con.txt.dic", 2},            // reserved up to the first "."
      {dir / "folder.dic", 2},             // a directory
      {dir / "missing.dic", 2},
      {dir / "no-folder/tiny.dic", 2},
      {Patched(dir, good, "sig1.dic", {{1, 'X'}}), 2},
      {Patched(dir, good, "sig2.dic", {{9, 'X'}}), 3},
      {Patched(dir, good, "major.dic", {{18, 4}}), 3},
      {Patched(dir, good, "minor.dic", {{19, 1}}), 4},
      {Patched(dir, good, "short.dic", {}, 19), 5},
      {Patched(dir, good, "nodir.dic", {}, 200), 5},
      // The code-class table's size above its area, a block count of zero, a block beyond the file.
      {Patched(dir, good, "bigtable.dic", {{dirOffset + 60, 0x01}, {dirOffset + 61, 0x08}}), 5},
      {Patched(dir, good, "noblocks.dic", {{dirOffset + 108, 0}}), 5},
      {Patched(dir, good, "offset.dic", {{dirOffset + 52, 0xF0}, {dirOffset + 53, 0xFF}}), 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Morph_OpenDictionary(c.path.c_str(), 3), c.result) << c.path;
    if (c.result == 0) {
      EXPECT_GT(Morph_CloseDictionary(), 0);
    }
    // Nothing stays open after a failed open.
    EXPECT_EQ(Morph_CloseDictionary(), 0) << c.path;
  }
}

TEST(MorphOpen, ReferenceCountingByPath) {
  ScratchDir dir;
  CloseAll closer;
  const std::string path = CompileTiny(dir, kWords, "1 1\n0 0 0\n", "Dict");
  const std::string other = CompileTiny(dir, kWords, "1 1\n0 0 0\n", "other");
  std::string upper = path;
  for (auto& c : upper) c = char(std::toupper(uint8_t(c)));

  EXPECT_EQ(Morph_CloseDictionary(), 0);  // nothing open: nothing happens
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  EXPECT_EQ(Morph_OpenDictionary(upper.c_str(), 3), 0);  // the same path in other letter case
  EXPECT_EQ(Morph_OpenDictionary(other.c_str(), 3), 2);  // another path while open
  EXPECT_EQ(Analyse("あ").error, 0);                     // the open one is untouched
  EXPECT_EQ(Morph_CloseDictionary(), 1);
  EXPECT_EQ(Analyse("あ").error, 0);
  EXPECT_NE(Morph_CloseDictionary(), 0);  // the last close tears down
  EXPECT_EQ(Morph_CloseDictionary(), 0);
  EXPECT_EQ(Analyse("あ").error, MORPH_ERROR_READ);
}

TEST(MorphOpen, DrivePathsGoThroughTheDriveTable) {
  ScratchDir dir;
  CloseAll closer;
  const std::string path = CompileTiny(dir, kWords);
  pel::testing::WriteFile(pel::StatePath("drives"), "Q=" + dir.path() + "\n");
  EXPECT_EQ(Morph_OpenDictionary("Q:\\TINY.DIC", 3), 0);  // letter case resolved on disk
  EXPECT_EQ(Analyse("あ").morphemes.size(), 1u);
  EXPECT_EQ(Morph_OpenDictionary("q:\\tiny.dic", 3), 0);  // the same path, counted
  EXPECT_EQ(Morph_CloseDictionary(), 1);
  EXPECT_NE(Morph_CloseDictionary(), 0);
  EXPECT_EQ(Morph_OpenDictionary("R:\\tiny.dic", 3), 2);  // an unmapped drive
  EXPECT_EQ(Morph_OpenDictionary("\\\\server\\share\\tiny.dic", 3), 2);
}

TEST(MorphOpen, FailedOpenLeavesTheLibraryClosed) {
  ScratchDir dir;
  CloseAll closer;
  const std::string good = CompileTiny(dir, kWords);
  const std::string bad = Patched(dir, good, "bad.dic", {{9, 'X'}});
  EXPECT_EQ(Morph_OpenDictionary(bad.c_str(), 3), 3);
  EXPECT_EQ(Morph_OpenDictionary(bad.c_str(), 3), 3);  // not a silent success with no file open
  EXPECT_EQ(Morph_OpenDictionary(good.c_str(), 3), 0);  // and another path opens
  EXPECT_EQ(Analyse("あ").morphemes.size(), 1u);
}

TEST(MorphExports, OrdinalsResolveToTheFunctions) {
  void* lib = dlopen(pel::testing::BinPath("libmorphkit.so").c_str(), RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto tableProc = reinterpret_cast<PelExportTableProc>(dlsym(lib, PEL_EXPORT_TABLE_SYMBOL));
  ASSERT_NE(tableProc, nullptr);
  size_t count = 0;
  const PelExportEntry* table = tableProc(&count);
  struct Expected {
    WORD ordinal;
    const char* name;
  } expected[] = {{1, "Morph_ReadNumberedString"}, {2, "Morph_LoadNumberedStringTable"},
                  {3, "Morph_ReadDescriptiveBlock"}, {4, "Morph_GetDescriptiveBlockSize"},
                  {5, "Morph_ReadAuxiliaryBlocks"},  {6, "Morph_ReadDescriptiveBlocks"},
                  {7, "Morph_CloseDictionary"},      {8, "Morph_OpenDictionary"},
                  {9, "Morph_AnalyzeText"},          {10, "Morph_DecodeMorphemeInfo"},
                  {11, "Morph_LookupWord"},          {12, "Morph_FreeWordList"},
                  {13, "Morph_WriteAuxiliaryBlocks"}, {14, "Morph_RegisterWord"},
                  {15, "Morph_RegisterWordOnce"},    {16, "Morph_EndRegistration"},
                  {17, "Morph_ResetCounters"},       {18, "Morph_ReplaceWord"},
                  {19, "Morph_ReplaceWordOnce"},     {20, "Morph_EndBatch"},
                  {21, "Morph_BeginBatch"},          {22, "Morph_CheckPartOfSpeech"},
                  {23, "Morph_CheckWord"},           {24, "Morph_CheckCandidates"},
                  {25, "Morph_CheckReading"},        {26, "Morph_CloseEditDictionary"},
                  {27, "Morph_DeleteWord"},          {28, "Morph_DeleteWordOnce"},
                  {29, "Morph_EndDeletion"},         {30, "Morph_Reserved30"},
                  {31, "Morph_GetPartOfSpeechName"}, {32, "Morph_InitPartOfSpeechNames"},
                  {33, "Morph_NextWord"},            {34, "Morph_PreviousWord"},
                  {35, "Morph_PreviousWordNumbered"}, {36, "Morph_NextWordNumbered"},
                  {37, "Morph_EndRange"},            {38, "Morph_BeginRange"},
                  {39, "Morph_ListNextWord"},        {40, "Morph_SeekRange"},
                  {41, "Morph_NextWordAlt"},         {42, "Morph_NextWordAltNumbered"},
                  {43, "Morph_NextWordSameKey"},     {44, "Morph_GetRangePosition"},
                  {45, "Morph_MergeStep"},           {46, "Morph_OpenEditDictionary"},
                  {47, "Morph_CloseRejectFile"},     {48, "Morph_CreateRejectFile"},
                  {49, "Morph_WriteReject"},         {50, "Morph_CloseListFile"},
                  {51, "Morph_CreateListFile"},      {52, "Morph_WriteListWord"},
                  {53, "Morph_CloseWordFile"},       {54, "Morph_ReadWord"},
                  {55, "Morph_RegisterFromWordFile"}, {56, "Morph_OpenWordFile"}};
  for (const auto& e : expected) {
    const PelExportEntry* found = nullptr;
    for (size_t i = 0; i < count; ++i)
      if (table[i].ordinal == e.ordinal) found = &table[i];
    ASSERT_NE(found, nullptr) << e.ordinal;
    EXPECT_STREQ(found->name, e.name);
    EXPECT_EQ(reinterpret_cast<void*>(found->proc), dlsym(lib, e.name)) << e.name;
  }
  dlclose(lib);
}

TEST(MorphBlocks, StringTableDescriptiveAndAuxiliaryBlocks) {
  ScratchDir dir;
  CloseAll closer;
  const std::string path = dir / "hand.dic";
  pel::testing::WriteFile(path, HandFixture());
  MorphStringTableInfo info{};
  char buffer[64];
  EXPECT_EQ(Morph_LoadNumberedStringTable(&info), 0);  // nothing open
  EXPECT_EQ(Morph_GetDescriptiveBlockSize(), 0);
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  ASSERT_EQ(Morph_LoadNumberedStringTable(&info), 1);
  EXPECT_EQ(info.first, 1);
  EXPECT_EQ(info.last, 1);
  EXPECT_EQ(info.extra, 7);
  ASSERT_EQ(Morph_ReadNumberedString(1, buffer), 1);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(Morph_ReadNumberedString(2, buffer), 0);
  EXPECT_EQ(Morph_GetDescriptiveBlockSize(), 0);

  uint8_t a[4], b[4];
  ASSERT_EQ(Morph_ReadAuxiliaryBlocks(path.c_str(), a, b), 1);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(b[3], 8);
  const uint8_t x[4] = {9, 9, 9, 9}, y[4] = {7, 7, 7, 7};
  ASSERT_EQ(Morph_WriteAuxiliaryBlocks(path.c_str(), x, y), 1);
  ASSERT_EQ(Morph_ReadAuxiliaryBlocks(path.c_str(), a, b), 1);
  EXPECT_EQ(a[2], 9);
  EXPECT_EQ(b[1], 7);
  EXPECT_EQ(Morph_ReadAuxiliaryBlocks("relative.dic", a, b), 0);
}
