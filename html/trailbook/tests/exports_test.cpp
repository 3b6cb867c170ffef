// The deliverable's export table: ordinals only, each once, and the ordinals callers bind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <set>
#include <utility>

#include "trailbook/trailbook.h"
#include "win32/exports.h"
#include "win32/library.h"

namespace {

TEST(Exports, OrdinalsOnlyEachOnce) {
  HMODULE module = LoadLibraryA("trailbook.DLL");
  ASSERT_NE(module, nullptr);
  auto table = reinterpret_cast<PelExportTableProc>(
      reinterpret_cast<void*>(GetProcAddress(module, PEL_EXPORT_TABLE_SYMBOL)));
  ASSERT_NE(table, nullptr);
  size_t count = 0;
  const PelExportEntry* entries = table(&count);
  std::set<WORD> seen;
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(entries[i].name, nullptr) << entries[i].ordinal;
    EXPECT_TRUE(seen.insert(entries[i].ordinal).second) << entries[i].ordinal;
  }
  // Every ordinal the library's exports are given, classes member by member, the typed-URL and
  // recent-file additions (402, 403) among them.
  std::set<WORD> contract;
  for (auto [from, to] : std::initializer_list<std::pair<int, int>>{
           {256, 265}, {270, 271}, {280, 284}, {287, 330}, {340, 350}, {360, 401}, {402, 403}, {409, 412},
           {414, 415}, {418, 428}, {430, 456}, {460, 461}, {470, 472}, {480, 482}, {490, 507}, {516, 527},
           {536, 548}, {550, 554}, {560, 561}, {563, 566}, {568, 570}})
    for (int o = from; o <= to; ++o) contract.insert(static_cast<WORD>(o));
  EXPECT_EQ(seen, contract);
  auto parse = reinterpret_cast<LONG (*)(LPCSTR)>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(491))));
  ASSERT_NE(parse, nullptr);
  EXPECT_EQ(parse("0x10"), 16);
  FreeLibrary(module);
}

template <typename F>
F At(HMODULE m, WORD ordinal) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, MAKEINTRESOURCEA(ordinal))));
}

char* Dup(const char* t) {
  char* p = static_cast<char*>(std::malloc(std::strlen(t) + 1));
  std::strcpy(p, t);
  return p;
}

// The frame records as the HTML control makes and frees them, through 470, 471 and 480 (the
// owner's texts are the run-time heap's, and each object frees only what it owns), and the
// typed-URL list kept through 402.
TEST(Exports, FrameRecordsAndListsThroughTheirOrdinals) {
  HMODULE module = LoadLibraryA("trailbook.DLL");
  ASSERT_NE(module, nullptr);
  auto listNew = At<void (*)(CMarkRecordList*)>(module, 470);
  auto listEnd = At<void (*)(CMarkRecordList*)>(module, 471);
  auto listCopy = At<CMarkRecordList* (*)(CMarkRecordList*, const CMarkRecordList&)>(module, 472);
  auto recordNew = At<void (*)(CMarkRecord*)>(module, 480);
  auto recordEnd = At<void (*)(CMarkRecord*)>(module, 481);
  ASSERT_TRUE(listNew && listEnd && listCopy && recordNew && recordEnd);

  alignas(CMarkRecordList) unsigned char source[sizeof(CMarkRecordList)], copy[sizeof(CMarkRecordList)];
  auto* list = reinterpret_cast<CMarkRecordList*>(source);
  listNew(list);
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_FALSE(list->m_bOwns);
  for (LONG v : list->m_nValue) EXPECT_EQ(v, 0);
  list->m_nValue[2] = 7;
  list->m_pszText = Dup("cols=50%,*");
  // A frame that is itself a frameset: its nested list comes from the same ordinals.
  auto* record = static_cast<CMarkRecord*>(::operator new(sizeof(CMarkRecord)));
  recordNew(record);
  EXPECT_EQ(record->m_pFrames, nullptr);
  record->m_pszText[0] = Dup("left");
  record->m_pszText4 = Dup("http://h.example/l.html");
  record->m_pFrames = static_cast<CMarkRecordList*>(::operator new(sizeof(CMarkRecordList)));
  listNew(record->m_pFrames);
  record->m_pFrames->m_pszText = Dup("rows=*,*");
  record->m_pFrames->m_bOwns = TRUE;
  record->m_bOwns = TRUE;
  list->m_records.Add(record);
  list->m_bOwns = TRUE;

  auto* target = reinterpret_cast<CMarkRecordList*>(copy);
  listNew(target);
  target->m_nValue[2] = 3;
  EXPECT_EQ(listCopy(target, *list), target);
  EXPECT_EQ(target->m_nValue[2], 3) << "the third number keeps its own value";
  ASSERT_EQ(target->GetCount(), 1);
  EXPECT_STREQ(target->GetAt(0)->m_pszText4, "http://h.example/l.html");
  EXPECT_NE(target->GetAt(0)->m_pFrames, record->m_pFrames) << "a deep copy";
  // Both lists own their records now; each is freed once (the sanitizer sees any double free
  // or leak).
  listEnd(target);
  listEnd(list);

  // A list that owns nothing frees nothing.
  listNew(list);
  char kept[] = "stays";
  list->m_pszText = kept;
  listEnd(list);

  auto add = At<BOOL (*)(CStringArray&, LPCSTR, BOOL)>(module, 402);
  auto load = At<BOOL (*)(CStringArray&)>(module, 360);
  auto addRecent = At<BOOL (*)(CStringArray&, LPCSTR, BOOL)>(module, 403);
  auto loadRecent = At<BOOL (*)(CStringArray&)>(module, 565);
  ASSERT_TRUE(add && load && addRecent && loadRecent);
  CStringArray urls, stored;
  EXPECT_FALSE(add(urls, "", TRUE));
  EXPECT_TRUE(add(urls, "http://a.example/", TRUE));
  EXPECT_TRUE(add(urls, "http://b.example/", TRUE));
  ASSERT_TRUE(load(stored));
  ASSERT_EQ(stored.GetSize(), 2);
  EXPECT_STREQ(stored[0], "http://b.example/");
  CStringArray files;
  EXPECT_TRUE(addRecent(files, "/tmp/marks.pkm", TRUE));
  ASSERT_TRUE(loadRecent(stored));
  ASSERT_EQ(stored.GetSize(), 1);
  FreeLibrary(module);
}

}  // namespace
