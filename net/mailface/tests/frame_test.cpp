// The frame the families share: error texts, the progress callback, the library bound by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "locks.h"
#include "mailface/mailface.h"
#include "mailwire/argmap.h"
#include "mailwire/pop3.h"
#include "win32/exports.h"
#include "win32/library.h"

namespace {

// Checks the parts the families have in common: error texts and last errors, the callback adapter,
// a failed start and the library loaded by name. The fixture starts and ends the library around
// the cases that link to it directly. The adapter is called by hand with argument maps, so no
// server is needed. The failed-start and loaded-library cases stand outside the fixture because
// they set up the start themselves.
class Frame : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MailfaceStart()); }
  void TearDown() override { MailfaceEnd(); }
};

// The text comes back as a counted block that the caller frees with P3_Free. The length starts at
// -1, so a call that left it unset would turn into a huge size and fail loudly in the string
// constructor.
std::string Message(void* session, int code) {
  char* text = nullptr;
  int length = -1;
  EXPECT_EQ(P3_GetErrorMessage(session, code, &text, &length), 1);
  std::string s(text, static_cast<size_t>(length));
  EXPECT_EQ(P3_Free(text), 1);
  return s;
}

TEST_F(Frame, OwnErrorTextsAndTheLastError) {
  void* pop = P3_Init();
  ASSERT_NE(pop, nullptr);
  EXPECT_EQ(Message(pop, 20001), "オブジェクトが不正です。 20001");
  // Codes without a text of their own share one general text with the number appended; 24000 and
  // 20500 differ just in that number.
  EXPECT_EQ(Message(pop, 24000), "エラーが発生しました。\u3000" "24000");  // string 1000
  EXPECT_EQ(Message(pop, 20500), "エラーが発生しました。\u3000" "20500");
  EXPECT_EQ(Message(pop, 0), "");
  EXPECT_FALSE(Message(pop, 9000).empty());  // the mail library's own
  // A call refused for its arguments leaves 20000; a good one resets it.
  EXPECT_EQ(P3_GetErrorMessage(pop, 1, nullptr, nullptr), 0);
  // Asking for the last error does not reset it; the next good call does, as the 0 below shows.
  EXPECT_EQ(P3_GetLastError(pop), kMailfaceErrorArgument);
  Message(pop, 1);
  EXPECT_EQ(P3_GetLastError(pop), 0);
  void* smtp = SP_Init();
  // The wrong family's handle is reported through the return value, and the SMTP session's own
  // last error stays 0.
  EXPECT_EQ(P3_GetLastError(smtp), kMailfaceErrorHandle);
  EXPECT_EQ(SP_GetLastError(smtp), 0);
  EXPECT_EQ(P3_Term(pop), 1);
  EXPECT_EQ(P3_GetLastError(pop), kMailfaceErrorHandle);
  EXPECT_EQ(SP_Term(smtp), 1);
}

// Collects the callback's calls in order. With stopOn at -1 no code in these cases matches, so the
// answer is 1 each time and nothing is stopped.
struct Seen {
  std::vector<std::pair<int, intptr_t>> calls;
  int stopOn = -1;
};

// Records before it answers, so the call that stops the operation is in the list too. An answer of
// 0 asks for the stop.
int32_t Record(void* user, int32_t code, intptr_t value) {
  auto* seen = static_cast<Seen*>(user);
  seen->calls.emplace_back(code, value);
  return code == seen->stopOn ? 0 : 1;
}

TEST_F(Frame, TheAdapterTranslatesAndStops) {
  void* pop = P3_Init();
  Seen seen;
  ASSERT_EQ(P3_EntryCallBack(pop, &seen, &Record), 1);
  auto* session = static_cast<CPop3*>(pop);
  // This is the adapter that P3_EntryCallBack put into the session, not Record itself. It takes
  // the session's own parameter and reaches Record and seen through that.
  ProgressCallBack proc = session->GetCallBackProc();
  ASSERT_NE(proc, nullptr);
  INT_PTR user = session->GetCallBackParam();

  CArgumentMap progress, result;
  progress.AddInt("Del_iCount", 2);
  progress.AddInt("Uidl_iTotalCount", 5);
  progress.AddInt("Recv_iByte", 100);
  EXPECT_EQ(proc(user, &progress, &result), 1);
  // Each key becomes one call with its own code: Del_iCount 2 arrives as {1, 2}, Uidl_iTotalCount
  // 5 as {2, 5} and Recv_iByte 100 as {3, 100}.
  EXPECT_EQ(seen.calls, (std::vector<std::pair<int, intptr_t>>{{1, 2}, {2, 5}, {3, 100}}));

  seen.calls.clear();
  seen.stopOn = 6;
  MSG msg{};
  CArgumentMap message;
  message.AddPointer("MSG", &msg);
  EXPECT_EQ(proc(user, &message, &result), 0);  // stops the operation
  ASSERT_EQ(seen.calls.size(), 1u);
  EXPECT_EQ(seen.calls[0].second, reinterpret_cast<intptr_t>(&msg));

  seen.stopOn = 5;
  CArgumentMap cancel;
  cancel.AddString("strStatus", "cancel");
  EXPECT_EQ(proc(user, &cancel, &result), 1);  // the answer to a cancel is not used
  EXPECT_EQ(seen.calls.back().first, 5);

  // The same three values again: codes 1 and 2 are reported, 2 is answered with 0, and code 3 is
  // never sent, which leaves two calls.
  seen.stopOn = 2;
  seen.calls.clear();
  EXPECT_EQ(proc(user, &progress, &result), 0);
  EXPECT_EQ(seen.calls.size(), 2u);  // nothing after the stop answer

  // A stale handle reports to no one.
  EXPECT_EQ(P3_EntryCallBack(pop, nullptr, nullptr), 1);
  EXPECT_EQ(session->GetCallBackProc(), nullptr);
  EXPECT_EQ(P3_Term(pop), 1);
  seen.calls.clear();
  EXPECT_EQ(SP_EntryCallBack(pop, &seen, &Record), 0);
}

// Each case runs in a process of its own, so the failed start spoils no other case.
TEST(FailedStart, EveryExportAnswersItsFailureValue) {
  // Has to come before MailfaceStart, which then answers false.
  MailfaceMarkStartFailed();
  EXPECT_FALSE(MailfaceStart());
  EXPECT_EQ(KRW_InitObjectManager(), 0);
  EXPECT_EQ(KRW_InitMemManager(), 0);
  EXPECT_EQ(MT_Init(), nullptr);
  EXPECT_EQ(P3_Init(), nullptr);
  EXPECT_EQ(KRW_Malloc(kMemString, 4, 1), nullptr);
  // A live object on the stack that was never registered, so the entries below have a real address
  // that is still no handle.
  CString s("x");
  char* out = nullptr;
  EXPECT_EQ(KRW_CopyStringAZ(&out, &s), 0);
  EXPECT_EQ(KRW_IsKindObject(&s), kObjNone);
  EXPECT_EQ(P3_GetLastError(&s), kMailfaceErrorHandle);
  EXPECT_EQ(P3_ExecCancel(&s), 0);
  // Answers 1 even here, so this result does not show that the library has started.
  EXPECT_EQ(KRW_GarbageCollection(), 1);
}

TEST(Deliverable, LoadsStartedAndBindsByName) {
  HMODULE lib = LoadLibraryA("mailface.DLL");
  ASSERT_NE(lib, nullptr);
  auto table = reinterpret_cast<PelExportTableProc>(GetProcAddress(lib, PEL_EXPORT_TABLE_SYMBOL));
  ASSERT_NE(table, nullptr);
  size_t count = 0;
  const PelExportEntry* entries = table(&count);
  // Walks the library's own table, so an export added to it is looked up here without a change to
  // the test.
  for (size_t i = 0; i < count; ++i) EXPECT_NE(GetProcAddress(lib, entries[i].name), nullptr) << entries[i].name;
  auto init = reinterpret_cast<void* (*)()>(GetProcAddress(lib, "MT_Init"));
  auto kind = reinterpret_cast<int (*)(void*)>(GetProcAddress(lib, "KRW_IsKindObject"));
  auto term = reinterpret_cast<int (*)(void*)>(GetProcAddress(lib, "MT_Term"));
  ASSERT_TRUE(init && kind && term);
  void* text = init();  // the library started when it was loaded
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(kind(text), kObjMailText);
  // The object is ended before FreeLibrary, since the three function pointers lead into the
  // library and must not be called after it.
  EXPECT_EQ(term(text), 1);
  FreeLibrary(lib);
}

}  // namespace
