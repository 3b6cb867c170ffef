// The object and memory tables: handle checks, the caller-memory forms and their freeing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mailface/mailface.h"
#include "mailwire/containers.h"

namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MailfaceStart()); }
  void TearDown() override { MailfaceEnd(); }
};

TEST_F(Registry, TablesAndNames) {
  EXPECT_EQ(KRW_InitObjectManager(), 0);  // already made at start
  EXPECT_EQ(KRW_InitMemManager(), 1);
  EXPECT_EQ(KRW_TraceObjectManager(), 1);
  // One number names different things in the two tables: 8 is CMailUniqueID as an object and
  // IntArray as memory. Numbers without a name, such as 11 or -5, give the None names instead of
  // failing.
  struct {
    int kind;
    const char* object;
    const char* memory;
  } cases[] = {{0, "_Obj_None", "_Mem_None"},          {1, "_Obj_None", "_Mem_None"},
               {3, "_Obj_CMailText", "_Mem_String"},   {8, "_Obj_CMailUniqueID", "_Mem_IntArray"},
               {9, "_Obj_None", "_Mem_Ptr"},           {10, "_Obj_None", "_Mem_PtrArray"},
               {11, "_Obj_None", "_Mem_None"},         {-5, "_Obj_None", "_Mem_None"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(KRW_ConvertObjectString(c.kind), c.object) << c.kind;
    EXPECT_STREQ(KRW_ConvertMemString(c.kind), c.memory) << c.kind;
  }
  EXPECT_STREQ(KRW_GetPlkIMailVersion(), "PlkIMailVersion:2.0(Lot2)");
}

TEST_F(Registry, HandlesAreCheckedByLookupAlone) {
  void* text = MT_Init();
  void* box = MB_Init();
  ASSERT_NE(text, nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(KRW_IsKindObject(text), kObjMailText);
  EXPECT_EQ(KRW_IsKindObject(box), kObjMailBox);
  int local = 0;
  // Values that are no handle are never touched: a stack address, a wild one, null.
  EXPECT_EQ(KRW_IsKindObject(&local), kObjNone);
  EXPECT_EQ(KRW_IsKindObject(reinterpret_cast<void*>(0x10)), kObjNone);
  EXPECT_EQ(KRW_IsKindObject(nullptr), kObjNone);
  EXPECT_EQ(KRW_GetObjectInfo(&local), nullptr);
  // Another family's handle is refused and left alive.
  EXPECT_EQ(MB_Term(text), 0);
  // The refused call left its error on the handle it was given, and the error is readable through
  // another family's function.
  EXPECT_EQ(P3_GetLastError(text), kMailfaceErrorHandle);
  EXPECT_EQ(KRW_IsKindObject(text), kObjMailText);
  EXPECT_EQ(MT_Term(text), 1);
  EXPECT_EQ(KRW_IsKindObject(text), kObjNone);
  EXPECT_EQ(MT_Term(text), 0);  // stale
  // A sweep ends every handle.
  void* pop = P3_Init();
  EXPECT_EQ(KRW_IsKindObject(pop), kObjPop3);
  // The sweep also ends box, which was never passed to a matching MB_Term, so neither handle may
  // be ended again afterwards.
  EXPECT_EQ(KRW_GarbageCollection(), 1);
  EXPECT_EQ(KRW_IsKindObject(pop), kObjNone);
  EXPECT_EQ(KRW_IsKindObject(box), kObjNone);
}

TEST_F(Registry, EntryRefusesWhatIsNoRecord) {
  // On the heap because a successful entry hands it over: KRW_RemoveObject deletes it. The refused
  // entry just below must leave it alone, as it is entered again later.
  auto* object = new CStringArray;
  CStringArray notARecord;
  EXPECT_EQ(KRW_EntryObject(object, &notARecord), 0);
  // On the stack, like notARecord, because a refused entry must not take ownership; deleting
  // either would corrupt memory.
  CObjectInfo spare;
  EXPECT_EQ(KRW_EntryObject(nullptr, &spare), 0);
  auto* info = new CObjectInfo;
  info->m_kind = kObjEtc;
  ASSERT_EQ(KRW_EntryObject(object, info), 1);
  EXPECT_EQ(KRW_IsKindObject(object), kObjEtc);
  EXPECT_EQ(KRW_RemoveObject(object), 1);  // destroys both
  // The pointer is dangling by now and serves only as a value to look up.
  EXPECT_EQ(KRW_RemoveObject(object), 0);
}

TEST_F(Registry, StringsAndCells) {
  CString hello("hello");
  char* az = nullptr;
  ASSERT_EQ(KRW_CopyStringAZ(&az, &hello), 1);
  EXPECT_STREQ(az, "hello");
  // The AZ form counts the terminator, 5 letters + 1 = 6, while the counted form below reports 5.
  EXPECT_EQ(KRW_GetMemInfo(az)->count, 6);
  char* counted = nullptr;
  int length = -1;
  ASSERT_EQ(KRW_CopyString(&counted, &length, &hello), 1);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(KRW_GetMemInfo(counted)->count, 5);
  EXPECT_EQ(counted[5], '\0');  // the hidden terminator past the counted bytes
  CString empty;
  char* none = nullptr;
  ASSERT_EQ(KRW_CopyString(&none, &length, &empty), 1);
  EXPECT_EQ(length, 0);
  // An empty string still gets a real block, which has to be freed like the others.
  EXPECT_EQ(KRW_IsKindMem(none), kMemString);
  // Without a place for the length the call is refused and none keeps its block; the loop below
  // still expects to free it.
  EXPECT_EQ(KRW_CopyString(&none, nullptr, &empty), 0);

  int32_t* cell = nullptr;
  ASSERT_EQ(KRW_CopyInt(&cell, 42), 1);
  EXPECT_EQ(*cell, 42);
  void** pcell = nullptr;
  // Stores the address itself, not a copy of the string.
  ASSERT_EQ(KRW_CopyPtr(&pcell, &hello), 1);
  EXPECT_EQ(*pcell, &hello);
  EXPECT_EQ(KRW_GetMemInfo(pcell)->size, static_cast<int>(sizeof(void*)));

  for (void* block : {static_cast<void*>(az), static_cast<void*>(counted), static_cast<void*>(none),
                      static_cast<void*>(cell), static_cast<void*>(pcell)}) {
    EXPECT_EQ(P3_Free(block), 1);  // any family's _Free frees any result
    // After the free, the pointers are only looked up by value and never read.
    EXPECT_EQ(KRW_IsKindMem(block), kMemNone);
    EXPECT_EQ(KRW_Free(block), 0);
  }
  EXPECT_EQ(KRW_Free(nullptr), 0);
}

TEST_F(Registry, ListsAndTheirFreeing) {
  CStringArray source;
  source.Add("one");
  // The inner zero byte makes the length list necessary: read as a C string this element would end
  // after "t", while its length cell says 3.
  source.Add(CString(std::string_view("t\0o", 3)));
  char** list = nullptr;
  int32_t** lengths = nullptr;
  ASSERT_EQ(KRW_CopyStringArray(&list, &lengths, &source), 2);
  EXPECT_EQ(KRW_IsKindMem(list), kMemStringArray);
  EXPECT_EQ(KRW_IsKindMem(lengths), kMemIntArray);
  EXPECT_EQ(*lengths[1], 3);
  EXPECT_EQ(std::string(list[1], 3), std::string("t\0o", 3));
  EXPECT_EQ(list[2], nullptr);
  // Noted before the free, because the list itself can no longer be read afterwards.
  char* element = list[0];
  ASSERT_EQ(KRW_Free(list), 1);
  EXPECT_EQ(KRW_IsKindMem(element), kMemNone);  // its strings went with it
  EXPECT_EQ(KRW_IsKindMem(lengths), kMemIntArray);  // the length list is a block of its own
  int32_t* lengthCell = lengths[0];
  ASSERT_EQ(KRW_Free(lengths), 1);
  EXPECT_EQ(KRW_IsKindMem(lengthCell), kMemNone);

  CStringArray emptyArray;
  // Starts with some non-null value, so that the null afterwards shows that the call wrote it.
  char** az = reinterpret_cast<char**>(&source);
  EXPECT_EQ(KRW_CopyStringArrayAZ(&az, &emptyArray), 0);
  EXPECT_EQ(az, nullptr);
  // The wrong array class gets past the compiler, so the refusal happens at run time.
  CUIntArray wrongClass;
  EXPECT_EQ(KRW_CopyStringArrayAZ(&az, &wrongClass), 0);

  CStringPtrArray owned;
  owned.Add("x");
  ASSERT_EQ(KRW_CopyStringArrayEx(&list, &lengths, &owned), 1);
  EXPECT_EQ(KRW_IsKindMem(list), kMemStringArrayEx);
  EXPECT_EQ(std::string(list[0], static_cast<size_t>(*lengths[0])), "x");

  CUIntArray numbers;
  numbers.Add(7);
  numbers.Add(9);
  int32_t** cells = nullptr;
  ASSERT_EQ(KRW_CopyIntArray(&cells, &numbers), 2);
  EXPECT_EQ(*cells[1], 9);
  CPtrArray pointers;
  pointers.Add(&numbers);
  void*** pcells = nullptr;
  ASSERT_EQ(KRW_CopyPtrArray(&pcells, &pointers), 1);
  EXPECT_EQ(*pcells[0], &numbers);
  // Ends the blocks that were not freed one by one: list, lengths, cells and pcells.
  EXPECT_EQ(KRW_GarbageMemManager(), 1);
  EXPECT_EQ(KRW_IsKindMem(cells), kMemNone);
  EXPECT_EQ(KRW_IsKindMem(list), kMemNone);
}

TEST_F(Registry, AFullMallocListIsWalkedNoFurtherThanItsCount) {
  // Every slot set, no null at the end: the walk must end at the count (AddressSanitizer
  // catches a read past the block).
  CString s("abc");
  constexpr int kSlots = 4;
  // Filled by hand because the library's own copies end with a null, as list[2] did for two
  // strings, and would never show this case.
  auto** full = static_cast<char**>(KRW_Malloc(kMemStringArrayAZ, kSlots, sizeof(void*)));
  ASSERT_NE(full, nullptr);
  for (int i = 0; i < kSlots; ++i) ASSERT_EQ(KRW_CopyStringAZ(&full[i], &s), 1);
  char* last = full[kSlots - 1];
  EXPECT_EQ(KRW_Free(full), 1);
  EXPECT_EQ(KRW_IsKindMem(last), kMemNone);
  // A kind outside 3..10 stays until a sweep.
  void* etc = KRW_Malloc(kMemEtc, 8, 1);
  EXPECT_EQ(KRW_Free(etc), 0);
  EXPECT_EQ(KRW_IsKindMem(etc), kMemEtc);
  EXPECT_EQ(KRW_GarbageMemManager(), 1);
  EXPECT_EQ(KRW_IsKindMem(etc), kMemNone);
}

TEST_F(Registry, CallerMemoryBackToLibraryObjects) {
  CString s;
  EXPECT_EQ(KRW_ZCopyString(&s, "abcdef", 3), 1);
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(KRW_ZCopyString(&s, "a\0b", 3), 1);  // counted: an inner zero byte stays
  EXPECT_EQ(s.GetLength(), 3);
  // Puts "abc" back after the string with the zero byte, so the refused copy of length 0 has a
  // known value to leave unchanged.
  EXPECT_EQ(KRW_ZCopyString(&s, "abcdef", 3), 1);
  EXPECT_EQ(KRW_ZCopyString(&s, "zz", 0), 0);
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(KRW_ZCopyStringAZ(&s, "q"), 1);
  EXPECT_EQ(s, "q");

  char a[] = "a", b[] = "bb";
  char* texts[] = {a, b, nullptr};
  int32_t la = 1, lb = 2;
  int32_t* lengths[] = {&la, &lb, nullptr};
  CStringArray array;
  // Shows that the copy replaces the contents: if "old" had stayed in front, index 1 would hold
  // "a" and not "bb".
  array.Add("old");
  EXPECT_EQ(KRW_ZCopyStringArrayAZ(&array, texts), 2);
  EXPECT_EQ(array.GetAt(1), "bb");
  EXPECT_EQ(KRW_ZCopyStringArray(&array, texts, lengths), 2);
  // Refused as a target for strings, then used below as the right class for ints.
  CUIntArray wrong;
  EXPECT_EQ(KRW_ZCopyStringArray(&wrong, texts, lengths), 0);
  CStringPtrArray owned;
  EXPECT_EQ(KRW_ZCopyStringArrayEx(&owned, texts, lengths), 2);
  EXPECT_EQ(owned.GetAt(0), "a");

  EXPECT_EQ(KRW_ZCopyIntArray(&wrong, lengths), 2);  // reads through each entry
  EXPECT_EQ(wrong.GetAt(1), 2u);
  CPtrArray pointers;
  void* values[] = {&la, &lb, nullptr};
  EXPECT_EQ(KRW_ZCopyPtrArray(&pointers, values), 2);  // the values themselves
  EXPECT_EQ(pointers.GetAt(0), &la);

  intptr_t target = 5;
  // A value of 0 is not copied: the call answers 0 and the target keeps its 5, whereas 9 is
  // stored.
  EXPECT_EQ(KRW_ZCopyInt(&target, 0), 0);
  EXPECT_EQ(target, 5);
  EXPECT_EQ(KRW_ZCopyPtr(&target, 9), 1);
  EXPECT_EQ(target, 9);
}

}  // namespace
