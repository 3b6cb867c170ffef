// mailface-probe LIBRARY names | parse FILE | pop3-list SERVER PORT USER [APOP [FETCH]] |
//                smtp SERVER PORT FROM TO SUBJECT | dialup
// Binds every flat function of the mail interface library by name (reporting the missing
// ones), then runs the operation asked for. The POP3 password comes from the environment's
// MAILFACE_PASSWORD, never from the command line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "win32/library.h"
#include "win32/owned.h"

namespace {
// main looks up each entry with GetProcAddress, which matches exported names exactly, letter case
// included. The size of the array also gives the total in the "bound" line, so a new name needs no
// other change.
const char* const kNames[] = {
    "DT_Config",
    "DT_Config2",
    "DT_DisplayAccessPoint",
    "DT_Free",
    "DT_GetDefaultUser",
    "DT_GetEntryAll",
    "DT_GetEntryName",
    "DT_Init",
    "DT_IsActiveEntryName",
    "DT_IsLoading",
    "DT_Login",
    "DT_Login2",
    "DT_Login3",
    "DT_Logout",
    "DT_LogoutEntryName",
    "DT_SetDefaultUser",
    "DT_Term",
    "KRW_ConvertMemString",
    "KRW_ConvertObjectString",
    "KRW_CopyInt",
    "KRW_CopyIntArray",
    "KRW_CopyPtr",
    "KRW_CopyPtrArray",
    "KRW_CopyString",
    "KRW_CopyStringAZ",
    "KRW_CopyStringArray",
    "KRW_CopyStringArrayAZ",
    "KRW_CopyStringArrayEx",
    "KRW_EntryObject",
    "KRW_Free",
    "KRW_GarbageCollection",
    "KRW_GarbageMemManager",
    "KRW_GarbageObjectManager",
    "KRW_GetMemInfo",
    "KRW_GetObjectInfo",
    "KRW_GetPlkIMailVersion",
    "KRW_InitMemManager",
    "KRW_InitObjectManager",
    "KRW_IsKindMem",
    "KRW_IsKindObject",
    "KRW_Malloc",
    "KRW_RemoveObject",
    "KRW_Strcpy",
    "KRW_TermMemManager",
    "KRW_TermObjectManager",
    "KRW_TraceMemManager",
    "KRW_TraceObjectManager",
    "KRW_ZCopyInt",
    "KRW_ZCopyIntArray",
    "KRW_ZCopyPtr",
    "KRW_ZCopyPtrArray",
    "KRW_ZCopyString",
    "KRW_ZCopyStringAZ",
    "KRW_ZCopyStringArray",
    "KRW_ZCopyStringArrayAZ",
    "KRW_ZCopyStringArrayEx",
    "MB_Add",
    "MB_Free",
    "MB_GetAtData",
    "MB_GetAtIndex",
    "MB_GetCount",
    "MB_GetDataFileName",
    "MB_GetHeadPosition",
    "MB_GetIndexFileName",
    "MB_GetNextData",
    "MB_GetNextIndex",
    "MB_Init",
    "MB_InitMailBox",
    "MB_ReadMailBox",
    "MB_RemoveAt",
    "MB_Term",
    "MB_TermMailBox",
    "MB_WriteMailBox",
    "MT_AddAttach",
    "MT_AddAttachOne",
    "MT_AddMain",
    "MT_BuildMailText",
    "MT_EntryRoot",
    "MT_FindD",
    "MT_FindDArray",
    "MT_FindE",
    "MT_FindEArray",
    "MT_Free",
    "MT_GetAttach",
    "MT_GetAttachCount",
    "MT_GetAttachFileD",
    "MT_GetAttachFileE",
    "MT_GetBccD",
    "MT_GetBccE",
    "MT_GetBufferD",
    "MT_GetBufferE",
    "MT_GetCcD",
    "MT_GetCcE",
    "MT_GetCommentD",
    "MT_GetCommentE",
    "MT_GetContentDescriptionD",
    "MT_GetContentDescriptionE",
    "MT_GetContentDispositionD",
    "MT_GetContentDispositionE",
    "MT_GetContentIDD",
    "MT_GetContentIDE",
    "MT_GetContentTransferEncodingD",
    "MT_GetContentTransferEncodingE",
    "MT_GetContentTypeD",
    "MT_GetContentTypeE",
    "MT_GetFileNameD",
    "MT_GetFileNameE",
    "MT_GetFromD",
    "MT_GetFromE",
    "MT_GetHeaderD",
    "MT_GetHeaderE",
    "MT_GetInReplyToD",
    "MT_GetInReplyToE",
    "MT_GetMailFollowupToD",
    "MT_GetMailFollowupToE",
    "MT_GetMailReplyToD",
    "MT_GetMailReplyToE",
    "MT_GetMainFileD",
    "MT_GetMainFileE",
    "MT_GetMainHeadPosition",
    "MT_GetMainNext",
    "MT_GetMessageIDD",
    "MT_GetMessageIDE",
    "MT_GetMimeVersionD",
    "MT_GetMimeVersionE",
    "MT_GetNameValueD",
    "MT_GetNameValueE",
    "MT_GetPartCount",
    "MT_GetPartD",
    "MT_GetPartE",
    "MT_GetReD",
    "MT_GetReE",
    "MT_GetReceivedD",
    "MT_GetReceivedE",
    "MT_GetReferencesD",
    "MT_GetReferencesE",
    "MT_GetReplyToD",
    "MT_GetReplyToE",
    "MT_GetReturnPathD",
    "MT_GetReturnPathE",
    "MT_GetRoot",
    "MT_GetSendDateD",
    "MT_GetSendDateE",
    "MT_GetSendTimeD_Part2",
    "MT_GetSendTimeE_Part2",
    "MT_GetSenderD",
    "MT_GetSenderE",
    "MT_GetSubjectD",
    "MT_GetSubjectE",
    "MT_GetTargetNameD",
    "MT_GetTargetNameE",
    "MT_GetToD",
    "MT_GetToE",
    "MT_GetXMailerD",
    "MT_GetXMailerE",
    "MT_GetXPriorityD",
    "MT_GetXPriorityE",
    "MT_GetXSpecialActionD",
    "MT_GetXSpecialActionE",
    "MT_GetXUIDLD",
    "MT_GetXUIDLE",
    "MT_Init",
    "MT_ParseMailText",
    "MT_ParseMailTextHeader",
    "MT_Term",
    "MU_Add",
    "MU_Free",
    "MU_GetAt",
    "MU_Init",
    "MU_Lookup",
    "MU_MapGetNextAssoc",
    "MU_MapGetStartPosition",
    "MU_Open",
    "MU_Read",
    "MU_RemoveAt",
    "MU_Term",
    "MU_Write",
    "P3_EntryCallBack",
    "P3_ExecAuth",
    "P3_ExecAuthDialog",
    "P3_ExecCancel",
    "P3_ExecClearCancel",
    "P3_ExecCloseServer",
    "P3_ExecDeleteMail",
    "P3_ExecDeleteMailOfRecieve",
    "P3_ExecDeleteMailSV",
    "P3_ExecGetServerMailInfoSV",
    "P3_ExecGetUIDL",
    "P3_ExecOpenServer",
    "P3_ExecRecvMail",
    "P3_ExecRecvMailSV",
    "P3_Free",
    "P3_GetErrorMessage",
    "P3_GetLastError",
    "P3_Init",
    "P3_Term",
    "SP_EntryCallBack",
    "SP_ExecCancel",
    "SP_ExecClearCancel",
    "SP_ExecCloseServer",
    "SP_ExecOpenServer",
    "SP_ExecSendMail",
    "SP_Free",
    "SP_GetErrorMessage",
    "SP_GetLastError",
    "SP_Init",
    "SP_SendMail",
    "SP_Term"};

// The one module handle that Bind searches. main fills it before an operation runs and resets it
// afterwards, so pointers obtained through Bind may be called only between those two points.
pel::win32::UniqueLibrary g_lib;

// F is the caller's statement of the function's signature, and the cast checks nothing: a wrong
// parameter list still compiles and goes wrong in the call. A name the library lacks comes back as
// a null pointer.
template <class F>
F Bind(const char* name) {
  return reinterpret_cast<F>(GetProcAddress(g_lib.get(), name));
}

int Usage() {
  // The text goes to standard error, so that standard output carries nothing but results.
  std::fprintf(stderr,
               "usage: mailface-probe LIBRARY names | parse FILE | pop3-list SERVER PORT USER [APOP [FETCH]] |\n"
               "                      smtp SERVER PORT FROM TO SUBJECT | dialup\n");
  // 2 stands for a run that was not asked for properly, as Pop3List also returns without a
  // password; 1 stands for one that was tried and failed.
  return 2;
}

using FreeFn = int (*)(void*);

// A session's last error with its text, as the library gives it.
void PrintError(const char* family, void* session) {
  // The prefix selects the family: "P3" leads to P3_GetLastError, P3_GetErrorMessage and P3_Free,
  // "SP" to the same three for SMTP. The session passed in must belong to that family and must not
  // have been ended yet.
  std::string prefix(family);
  auto last = Bind<int (*)(void*)>((prefix + "_GetLastError").c_str());
  auto message = Bind<int (*)(void*, int, char**, int*)>((prefix + "_GetErrorMessage").c_str());
  auto release = Bind<FreeFn>((prefix + "_Free").c_str());
  int code = last(session);
  char* text = nullptr;
  int n = 0;
  if (message(session, code, &text, &n)) {
    // The text is printed by its length n, so the output does not depend on a terminating zero. It
    // then goes back through the release function of the family that handed it out.
    std::printf("error: %d %.*s\n", code, n, text);
    release(text);
  } else {
    std::printf("error: %d\n", code);
  }
}

int Pop3List(int argc, char** argv) {
  // argv[1] is the library and argv[2] the operation, so SERVER, PORT and USER are argv[3] to
  // argv[5] and six entries are the least. APOP and FETCH follow as argv[6] and argv[7].
  if (argc < 6) return Usage();
  const char* password = std::getenv("MAILFACE_PASSWORD");
  if (!password) {
    std::fprintf(stderr, "mailface-probe: MAILFACE_PASSWORD is not set\n");
    return 2;
  }
  // Both switches are 0 when left out, and atoi also makes 0 of a word that is no number.
  int apop = argc > 6 ? std::atoi(argv[6]) : 0;
  int fetch = argc > 7 ? std::atoi(argv[7]) : 0;
  auto init = Bind<void* (*)()>("P3_Init");
  auto term = Bind<int (*)(void*)>("P3_Term");
  auto release = Bind<FreeFn>("P3_Free");
  // The signature has to repeat the library's parameter list in full. Each char*** or int32_t***
  // receives an array with one pointer per message, which is why the numbers are read as *sizes[i]
  // below.
  auto info = Bind<int (*)(void*, int, int, const char*, int, const char*, const char*, int*, char***, char***,
                           char***, int32_t***, int32_t***, char***, int32_t***)>("P3_ExecGetServerMailInfoSV");
  // Tested before a session exists, so this return has nothing to release.
  if (!init || !term || !release || !info) return 1;
  void* pop = init();
  int count = 0;
  // The arrays start as null, so that those the call leaves unfilled are passed over by the
  // release loop.
  char **ids = nullptr, **subjects = nullptr, **senders = nullptr, **types = nullptr;
  int32_t **times = nullptr, **sizes = nullptr, **documents = nullptr;
  int ok = info(pop, apop, fetch, argv[3], std::atoi(argv[4]), argv[5], password, &count, &ids, &subjects, &senders,
                &times, &sizes, &types, &documents);
  // Count and rows are printed before ok is looked at, so whatever count reports is listed even
  // when the call failed.
  std::printf("count: %d\n", count);
  for (int i = 0; i < count; ++i)
    std::printf("%s\tsize=%d\ttype=%s\tdocument=%d\tfrom=%s\tsubject=%s\n", ids[i], *sizes[i], types[i],
                *documents[i], senders[i], subjects[i]);
  // The error is read from the session, so this has to come before term.
  if (!ok) PrintError("P3", pop);
  // One release per array: the strings and numbers its entries point to are not released one by
  // one. This also happens while the session is still open.
  for (void* block : {static_cast<void*>(ids), static_cast<void*>(subjects), static_cast<void*>(senders),
                      static_cast<void*>(times), static_cast<void*>(sizes), static_cast<void*>(types),
                      static_cast<void*>(documents)})
    if (block) release(block);
  term(pop);
  return ok ? 0 : 1;
}

int Smtp(int argc, char** argv) {
  // All five values are required: SERVER, PORT, FROM, TO and SUBJECT are argv[3] to argv[7], which
  // makes eight entries.
  if (argc != 8) return Usage();
  auto init = Bind<void* (*)()>("SP_Init");
  auto term = Bind<int (*)(void*)>("SP_Term");
  auto send = Bind<int (*)(void*, const char*, int, const char*, const char*, const char*, const char*, const char*,
                           const char*, const char*, const char*, int, int, const char* const*, const char* const*,
                           const char* const*, const int32_t* const*)>("SP_SendMail");
  if (!init || !term || !send) return 1;
  void* smtp = init();
  static const char body[] = "Sent by mailface-probe.\r\n";
  // The subject stands before the two addresses in this call, hence argv[7] ahead of argv[5] and
  // argv[6]. The body length leaves out the terminating zero: sizeof body is 26, so 25 bytes are
  // passed. The closing 0 and four nulls pass no arrays.
  int ok = send(smtp, argv[3], std::atoi(argv[4]), argv[7], argv[5], argv[6], nullptr, nullptr, "text/plain", nullptr,
                body, static_cast<int>(sizeof body - 1), 0, nullptr, nullptr, nullptr, nullptr);
  if (ok)
    std::printf("accepted\n");
  else
    PrintError("SP", smtp);
  // Reached after success and failure alike; PrintError has finished with the session by then.
  term(smtp);
  return ok ? 0 : 1;
}

// The dial-up family as it finds the dial-up library. The settings dialog is asked for only
// where there is no library, so that nothing modal opens.
int DialUp() {
  auto init = Bind<void* (*)()>("DT_Init");
  auto term = Bind<int (*)(void*)>("DT_Term");
  auto release = Bind<FreeFn>("DT_Free");
  auto loading = Bind<int (*)(void*)>("DT_IsLoading");
  auto config = Bind<int (*)(void*, void*)>("DT_Config");
  auto all = Bind<int (*)(void*, int*, int32_t***, char***)>("DT_GetEntryAll");
  // A single missing function ends the operation here, before DT_Init has made anything that would
  // need DT_Term.
  if (!init || !term || !release || !loading || !config || !all) return 1;
  void* dial = init();
  int loaded = loading(dial);
  std::printf("loading: %d\n", loaded);
  if (!loaded) std::printf("config: %d\n", config(dial, nullptr));
  int count = 0;
  int32_t** states = nullptr;
  char** names = nullptr;
  int r = all(dial, &count, &states, &names);
  std::printf("entries: %d (result %d)\n", count, r);
  // The loop runs to the null entry that ends names and not to count, which is only printed. A
  // names pointer left null gives no rows at all.
  for (int i = 0; names && names[i]; ++i) std::printf("  %s %d\n", names[i], *states[i]);
  if (states) release(states);
  if (names) release(names);
  term(dial);
  // Entries, states and the result r are only reported; the exit code is 1 solely when a function
  // could not be bound.
  return 0;
}

int Parse(const char* path) {
  // Binary mode keeps the line ends as they stand in the file. Text mode on Windows would turn CR
  // LF into a bare line feed before the parser saw it.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mailface-probe: cannot read %s\n", path);
    return 1;
  }
  // The extra parentheses around the first argument are needed: without them the line would
  // declare a function named mail instead of reading the file.
  std::string mail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto init = Bind<void* (*)()>("MT_Init");
  auto term = Bind<int (*)(void*)>("MT_Term");
  auto mtFree = Bind<int (*)(void*)>("MT_Free");
  auto parse = Bind<int (*)(void*, const char*, int)>("MT_ParseMailText");
  auto subject = Bind<int (*)(void*, char**, int*)>("MT_GetSubjectD");
  auto attach = Bind<int (*)(void*, char***, int32_t***, char***, int32_t***, char***, int32_t***, char***,
                             int32_t***, char***, int32_t***)>("MT_GetAttach");
  auto kindMem = Bind<int (*)(void*)>("KRW_IsKindMem");
  // The MB_ functions used further down are not part of this test, so a library without them still
  // gets as far as the handle checks.
  if (!init || !term || !mtFree || !parse || !subject || !attach || !kindMem) {
    std::fprintf(stderr, "mailface-probe: the mail text functions are missing\n");
    return 1;
  }
  void* text = init();
  // The order of the test matters: parse is not called with a null handle, and the failure branch
  // ends the handle only if there is one.
  if (!text || !parse(text, mail.data(), static_cast<int>(mail.size()))) {
    std::fprintf(stderr, "mailface-probe: %s does not parse\n", path);
    if (text) term(text);
    return 1;
  }
  char* s = nullptr;
  int n = 0;
  if (subject(text, &s, &n)) {
    std::printf("subject: %.*s\n", n, s);
    mtFree(s);
  }
  char** types = nullptr;
  int32_t** typeLengths = nullptr;
  char** files = nullptr;
  int32_t** fileLengths = nullptr;
  // The results come in pairs of text array and length array. Null is passed for the pairs that
  // are not wanted, so only the types and the file names are filled in.
  int count = attach(text, &types, &typeLengths, nullptr, nullptr, &files, &fileLengths, nullptr, nullptr, nullptr,
                     nullptr);
  std::printf("attachments: %d\n", count);
  // An attachment without a file name prints an empty one: the precision is 0 and the text "", so
  // neither a null files array nor a null entry is read through.
  for (int i = 0; i < count; ++i)
    std::printf("  %.*s %.*s\n", *typeLengths[i], types[i], files && files[i] ? *fileLengths[i] : 0,
                files && files[i] ? files[i] : "");
  int bad = 0;
  for (void* block : {static_cast<void*>(types), static_cast<void*>(typeLengths), static_cast<void*>(files),
                      static_cast<void*>(fileLengths)}) {
    if (!block) continue;
    // A block counts as good when MT_Free returns 1 and KRW_IsKindMem then returns 1 for the same
    // address. The second question is asked only if the first answer was right, so each block adds
    // at most 1 to bad.
    if (mtFree(block) != 1 || kindMem(block) != 1) ++bad;
  }
  std::printf("freed: %s\n", bad ? "no" : "all");
  // A handle of another family and a stale handle are refused, untouched.
  auto mbInit = Bind<void* (*)()>("MB_Init");
  auto mbTerm = Bind<int (*)(void*)>("MB_Term");
  void* box = mbInit ? mbInit() : nullptr;
  // Without a mailbox handle the result is -1. As the last line demands exactly 0, a check that
  // could not be made fails the run just as an accepted foreign handle does.
  int foreign = box ? subject(box, &s, &n) : -1;
  if (box) mbTerm(box);
  term(text);
  // text was ended on the line before, and here only the old handle value is passed in again; 0 is
  // the expected answer.
  int stale = subject(text, &s, &n);
  std::printf("foreign handle: %d, stale handle: %d\n", foreign, stale);
  return bad || foreign != 0 || stale != 0 ? 1 : 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  // The library is loaded before the operation word is looked at, so an unknown operation with a
  // library that does not load ends with 1 and not with the usage text.
  g_lib.reset(LoadLibraryA(argv[1]));
  if (!g_lib) {
    std::fprintf(stderr, "mailface-probe: cannot load %s\n", argv[1]);
    return 1;
  }
  int missing = 0;
  // Missing names are reported for every operation but decide the exit code only for "names"; the
  // other operations test just the functions they call.
  for (const char* name : kNames)
    if (!GetProcAddress(g_lib.get(), name)) {
      std::printf("missing: %s\n", name);
      ++missing;
    }
  std::printf("bound: %d of %d\n", static_cast<int>(sizeof kNames / sizeof kNames[0]) - missing,
              static_cast<int>(sizeof kNames / sizeof kNames[0]));
  int rc;
  if (std::strcmp(argv[2], "names") == 0)
    rc = missing ? 1 : 0;
  else if (std::strcmp(argv[2], "parse") == 0 && argc == 4)
    rc = Parse(argv[3]);
  else if (std::strcmp(argv[2], "pop3-list") == 0)
    rc = Pop3List(argc, argv);
  else if (std::strcmp(argv[2], "smtp") == 0)
    rc = Smtp(argc, argv);
  else if (std::strcmp(argv[2], "dialup") == 0 && argc == 3)
    rc = DialUp();
  else
    rc = Usage();
  // Every operation has returned by now and has no bound pointer left in use, so the library can
  // be unloaded while main is still running.
  g_lib.reset();
  return rc;
}
