/*
 * Checks the library's export table from outside, the way a client binds to it: load the module,
 * look up an address, call through it. One test walks the names and ordinals, then the ranges that
 * have ordinals only, and adds up what it found to compare with the size of the module's own
 * table. The other calls a selection of ordinals through typed pointers and checks the results.
 * Both get a loaded module from the fixture, and an export added or dropped on one side alone
 * makes the totals disagree.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "accessdesk/accessdesk.h"
#include "win32/exports.h"
#include "win32/library.h"

namespace {

// The contract: names and ordinals as clients bind them.
const struct {
  // GetProcAddress compares names with case, so the spelling here must be exact.
  const char* name;
  // Written out for each row because it does not follow from the position: IsVisited is 385
  // although its neighbours are 569 and 571. A client that binds by number breaks when one
  // changes, so a new function needs a free ordinal.
  WORD ordinal;
} kNamed[] = {
    {"InitVisitData", 560}, {"TerminateVisitData", 561}, {"LoadVisitData", 562}, {"SaveVisitData", 563},
    {"GetVisitData", 564}, {"SetVisitData", 565}, {"ModifyVisitFlags", 566}, {"GetFirstVisitData", 567},
    {"GetNextVisitData", 568}, {"GetNextVisitDataEnd", 569}, {"IsVisited", 385}, {"DeleteAllVisitData", 571},
    {"GetVisitManagementData", 572}, {"ClearAllVisitMarks", 573},
    {"SetCookie", 690}, {"GetCookie", 691}, {"GetCookieStart", 692}, {"GetCookieEnd", 693}, {"GetCookiePtr", 694},
    {"InitCacheData", 370}, {"TerminateCacheData", 371}, {"DeleteAllCacheData", 372}, {"ChangeCacheDir", 373},
    {"RestoreCacheData", 374}, {"GetCacheData", 375}, {"SaveCacheData", 376}, {"GetCacheManagementData", 377},
    {"GetCacheList", 378}, {"GetCacheDataEx", 379},
    {"GetKanjiCodeType", 390}, {"ConvertKanjiCode", 391}, {"SjisToJis", 392}, {"EncodeByBase64", 393},
    {"CalcSizeForBase64", 394}, {"ConvertKanjiCodeEx", 395}, {"GetCorrectURL", 400}, {"GetEntireURL", 401},
    {"SplitURL", 404}, {"RegLoadCacheDir", 410}, {"RegSaveCacheDir", 411}, {"RegLoadCacheMode", 412},
    {"RegSaveCacheMode", 413}, {"RegLoadCacheDays", 414}, {"RegSaveCacheDays", 415}, {"RegLoadMaxCacheSize", 416},
    {"RegSaveMaxCacheSize", 417}, {"RegLoadMinCacheFreeSpace", 418}, {"RegSaveMinCacheFreeSpace", 419},
    {"RegLoadVisitDays", 420}, {"RegSaveVisitDays", 421}, {"RegLoadKanjiConvMode", 422},
    {"RegSaveKanjiConvMode", 423}, {"RegLoadWinsockTimeout", 424}, {"RegSaveWinsockTimeout", 425},
    {"RegLoadProtocolData", 426}, {"RegSaveProtocolData", 427}, {"RegLoadUseProxy", 428}, {"RegSaveUseProxy", 429},
    {"RegLoadNoProxy", 430}, {"RegSaveNoProxy", 431}, {"RegStartTypeData", 432}, {"RegNextTypeData", 433},
    {"RegEndTypeData", 434}, {"RegLoadTypeData", 435}, {"RegSaveTypeData", 436}, {"RegDeleteTypeData", 437},
    {"RegLoadSZ", 440}, {"RegSaveSZ", 441}, {"RegLoadDWord", 442}, {"RegSaveDWord", 443}, {"RegLoadAuthSave", 444},
    {"RegSaveAuthSave", 445}, {"RegLoadDialupConnect", 446}, {"RegSaveDialupConnect", 447}, {"RegQuerySZ", 448},
    {"RegQueryDWord", 449}, {"CreatePluralDirectorys", 450}, {"CheckHttpHeader", 451}, {"GetHeaderField", 452},
    {"GetNumber", 453}, {"ConvertTime", 454}, {"GMTToLocalTime", 455}, {"LocalTimeToGMT", 456}, {"latoi", 457},
    {"IsSpace", 459}, {"UpdateMimeTypeData", 460}, {"GetTypeFromURL", 461}, {"GetExtFromType", 462},
    {"GetActionFromType", 463}, {"GetTypeFromExt", 464}, {"GetFileNameFromURL", 465}, {"GetExtFromURL", 466},
    {"GetTempFileFromURL", 467}, {"IsValidPointer", 468}, {"IsEmptyString", 469}, {"RegLoadSmtpServer", 470},
    {"RegSaveSmtpServer", 471}, {"RegLoadSmtpPort", 472}, {"RegSaveSmtpPort", 473}, {"RegLoadMailAddress", 474},
    {"RegSaveMailAddress", 475}, {"RegLoadMailName", 476}, {"RegSaveMailName", 477},
    {"RegLoadSendMailWarning", 478}, {"RegSaveSendMailWarning", 479}, {"RegLoadTelnetApp", 480},
    {"RegSaveTelnetApp", 481}, {"RegLoadNewsServer", 482}, {"RegSaveNewsServer", 483}, {"RegLoadNewsPort", 484},
    {"RegSaveNewsPort", 485}, {"RegLoadPostWarning", 486}, {"RegSavePostWarning", 487},
    {"RegLoadUseMyAdrsInFTP", 488}, {"RegSaveUseMyAdrsInFTP", 489}, {"RegLoadCookieAccept", 490},
    {"RegSaveCookieAccept", 491}, {"RegLoadAutoProxyURL", 492}, {"RegSaveAutoProxyURL", 493},
    {"RegLoadUseProxyEx", 494}, {"RegSaveUseProxyEx", 495}, {"RegDeleteAllKeys", 499}, {"Empty", 530},
    {"IsEmpty", 531}, {"Copy", 532}, {"Add", 533}, {"AddN", 534}, {"Left", 535}, {"Mid", 536}, {"Find", 537},
    {"FindStr", 538}, {"FindOneOf", 539}, {"ReverseFind", 540}, {"GetLength", 541}, {"Compare", 542},
    {"CompareNoCase", 543}, {"CompareN", 544}, {"CompareNoCaseN", 545}, {"FindNoCase", 546},
    {"FindStrNoCase", 547}, {"GetPathFromURL", 600}, {"GetNextHeader", 601}, {"IsNewsGroup", 602},
    {"GetHeaderField2", 617}, {"GetLastChar", 618}, {"SplitURLPtr", 830}, {"GetCorrectURLPtr", 831},
    {"GetEntireURLPtr", 832}, {"GetTypeFromURLPtr", 835}, {"GetExtFromTypePtr", 836}, {"GetTypeFromExtPtr", 837},
    {"GetFileNameFromURLPtr", 838}, {"GetExtFromURLPtr", 839}, {"RegLoadCacheDirPtr", 850},
    {"RegLoadProtocolDataPtr", 851}, {"RegLoadNoProxyPtr", 852}, {"RegNextTypeDataPtr", 853},
    {"RegLoadTypeDataPtr", 854}, {"RegLoadNewsServerPtr", 855}, {"RegLoadSmtpServerPtr", 856},
    {"RegLoadMailAddressPtr", 857}, {"RegLoadMailNamePtr", 858}, {"RegLoadTelnetAppPtr", 859},
    {"RegLoadAutoProxyURLPtr", 860}, {"EntryAutoProxy", 613}, {"SetAppNameToVidOze", 402}, {"AccsMessageBox", 403},
    {"SetAutoDialup", 405}, {"GetAutoDialup", 406}, {"SetMainFrameWnd", 407}, {"SetCookieAccept", 408},
    {"GetCookieAccept", 409}, {"SetSilentMode", 458}, {"SetAuthNameToVidOze", 604}, {"SetPostWarning", 605},
    {"GetPostWarning", 606}, {"SetNotAccessCanceledAuth", 607}, {"GetNotAccessCanceledAuth", 608},
    {"ClearCanceledAuth", 609}, {"SetAccsPanelNotification", 611}, {"AccsMessageBoxEx", 614},
    {"SetSmtpServerAndPort", 623}, {"SetDialupProc", 624}, {"IsNoProxy", 603}, {"IsNoProxyPtr", 833},
    {"LoadDialup", 510}, {"SetLogin", 511}, {"Login", 512}, {"IsDialupConnecting", 513}, {"DialupDisConnect", 514},
    {"GetDialupUserName", 515}, {"GetDialupPassWord", 516}, {"GetDialupEntryName", 517}, {"SetDialupEntryName", 518},
    {"GetRASError", 519}, {"GetDialupUserNamePtr", 820}, {"GetDialupPassWordPtr", 821}, {"GetDialupEntryNamePtr", 822},
    {"RequestURL", 350}, {"CancelLoading", 351}, {"AvailCacheFile", 352}, {"CancelCaching", 353},
    {"SuspendLoading", 354}, {"ResumeLoading", 355}, {"BackLoading", 356}, {"GetAccessObject", 357},
    {"CancelAllLoading", 358}, {"SetMaxAccess", 359}, {"GetMaxAccess", 360}, {"GetAccessCount", 361},
    {"WaitCleanupAccess", 362}, {"GetAccessDataSize", 266}, {"GetAccessLoadDate", 267},
    {"GetAccessModifiedDate", 268}, {"GetAccessTypeAction", 269}, {"GetAccessCacheState", 270},
    {"GetAccessErrorText", 271}, {"GetAccessCacheFallback", 272}, {"GetAccessReserved", 273},
    {"SendMail", 520}, {"SendMailByFormTag", 521}, {"SendMailEx", 522}, {"SendMailByFormTagEx", 523},
    {"NwrGetOriginalFileName", 610}, {"NwrConvKanjiCodeFromBuff", 612},
};

// Looks an export up by ordinal and gives it the type F. MAKEINTRESOURCEA puts the number where a
// name pointer would go, and GetProcAddress takes such a small value as an ordinal. Nothing checks
// F against the real function: a wrong signature compiles and fails only in the call, and an
// ordinal that is not exported gives a null pointer.
template <typename F>
F At(HMODULE m, WORD ordinal) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, MAKEINTRESOURCEA(ordinal))));
}

class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    module = LoadLibraryA("accessdesk.DLL");
    // A fatal failure here keeps the test body from running, so the tests can use module without
    // checking it.
    ASSERT_NE(nullptr, module);
  }
  void TearDown() override { FreeLibrary(module); }
  HMODULE module = nullptr;
};

}  // namespace

TEST_F(Exports, EveryNameAndOrdinalResolvesToOneFunction) {
  for (const auto& e : kNamed) {
    FARPROC byName = GetProcAddress(module, e.name);
    FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(e.ordinal));
    EXPECT_NE(nullptr, byName) << e.name;
    // Equality alone would also hold for two null results, which is why the name is checked for
    // null first.
    EXPECT_EQ(byName, byOrdinal) << e.name << " " << e.ordinal;
  }
  // The members of the string classes, by ordinal only.
  std::set<FARPROC> members;
  // Counts the exports found by ordinal alone; the rows of kNamed are added only in the final sum.
  int count = 0;
  for (WORD o = 700; o <= 809; ++o) {
    // Two gaps hold no exports: 758 to 769 and 788 to 799. Of the 110 numbers from 700 to 809 they
    // take out 24, so 86 are looked up.
    if ((o > 757 && o < 770) || (o > 787 && o < 800)) continue;
    FARPROC p = GetProcAddress(module, MAKEINTRESOURCEA(o));
    EXPECT_NE(nullptr, p) << o;
    members.insert(p);
    ++count;
  }
  // The set keeps equal addresses once, so two ordinals that lead to the same function make it
  // smaller than count.
  EXPECT_EQ(count, static_cast<int>(members.size())) << "each ordinal its own function";
  // A number inside the first gap has to give null and not some neighbouring function.
  EXPECT_EQ(nullptr, GetProcAddress(module, MAKEINTRESOURCEA(758)));
  // The stored logins, by ordinal only.
  for (WORD o = 500; o <= 507; ++o) {
    // These eight are counted but not put into members, so an address they share with another
    // export goes unnoticed here.
    EXPECT_NE(nullptr, GetProcAddress(module, MAKEINTRESOURCEA(o))) << o;
    ++count;
  }
  // Ordinal only means that a lookup by name has to fail, even while the number resolves.
  EXPECT_EQ(nullptr, GetProcAddress(module, "GetAuthData"));
  // The synchronous reader and the news session, by ordinal only.
  for (WORD o : {290, 291, 292, 293, 294, 295, 296, 297, 310, 311, 312, 313, 314, 315, 316, 317, 318}) {
    FARPROC p = GetProcAddress(module, MAKEINTRESOURCEA(o));
    EXPECT_NE(nullptr, p) << o;
    // The insertion fails when the address is already there, so these must differ from each other
    // and from the string class members.
    EXPECT_TRUE(members.insert(p).second) << o;
    ++count;
  }
  // The module exports a function that reports its table; here only the entry count it writes
  // through the pointer is used.
  auto table = reinterpret_cast<PelExportTableProc>(reinterpret_cast<void*>(GetProcAddress(module, PEL_EXPORT_TABLE_SYMBOL)));
  ASSERT_NE(nullptr, table);
  size_t n = 0;
  table(&n);
  // The count is 86 + 8 + 17 = 111 by now, and the rows of kNamed come on top. A new export
  // therefore needs a row in kNamed, or a place in one of the loops above, before this holds
  // again. A row entered twice upsets the sum as well.
  EXPECT_EQ(std::size(kNamed) + static_cast<size_t>(count), n);
}

// Calls through the ordinals act as the functions their names promise.
TEST_F(Exports, CallsThroughTheOrdinals) {
  // Raw aligned storage, so that the compiler runs neither constructor nor destructor. Ordinal 700
  // has to build the object before any other call touches it, and ordinal 707 has to end it after
  // the last.
  alignas(CAccString) unsigned char raw[sizeof(CAccString)];
  auto* s = reinterpret_cast<CAccString*>(raw);
  At<void (*)(CAccString*)>(module, 700)(s);
  // The temporary string lives only to the end of this statement, so its pointer is good for this
  // one call.
  At<const CAccString* (*)(CAccString*, const char*)>(module, 718)(s, std::string(31, 'x').c_str());
  EXPECT_EQ(31, At<int (*)(const CAccString*)>(module, 708)(s));
  // For the same 31 characters this ordinal gives 32 where 708 gives 31, so a mix-up of the two
  // would show.
  EXPECT_EQ(32, At<int (*)(const CAccString*)>(module, 757)(s));
  // The pointer type keeps the ellipsis, because calling a variadic function through a fixed
  // parameter list is undefined behaviour.
  At<void (*)(CAccString*, const char*, ...)>(module, 750)(s, "%s-%d", "ab", 7);
  EXPECT_STREQ("ab-7", At<const char* (*)(const CAccString*)>(module, 714)(s));
  EXPECT_TRUE(At<BOOL (*)(const CAccString&, const char*)>(module, 771)(*s, "ab-7"));
  CAccString out;
  ASSERT_TRUE(At<BOOL (*)(const char*, const char*, CAccString&)>(module, 401)("http://a/b/c.html", "../d.html", out));
  EXPECT_EQ("http://a/d.html", std::string(out));
  At<void (*)(CAccString*)>(module, 707)(s);

  alignas(CAccStringArray) unsigned char rawArray[sizeof(CAccStringArray)];
  auto* a = reinterpret_cast<CAccStringArray*>(rawArray);
  // The array follows the same pattern as the string: 800 builds it in the raw storage and 802
  // ends it. Between them 805 returns the index of the new element, 0 for the first, and 804 reads
  // it back by that index.
  At<void (*)(CAccStringArray*)>(module, 800)(a);
  EXPECT_EQ(0, At<int (*)(CAccStringArray*, const char*)>(module, 805)(a, "one"));
  EXPECT_STREQ("one", At<const char* (*)(const CAccStringArray*, int)>(module, 804)(a, 0));
  At<void (*)(CAccStringArray*)>(module, 802)(a);

  // The result is an offset from zero: b is the second byte, so 1.
  EXPECT_EQ(1, At<int (*)(const char*, const char*)>(module, 538)("ab\x8A\xBF", "b"));
  // The sign is kept and reading stops at the first character that is no digit, so the letters
  // after -12 do no harm.
  EXPECT_EQ(-12, At<LONG (*)(const char*)>(module, 457)("-12ab"));
  EXPECT_EQ(0u, At<DWORD (*)(BOOL)>(module, 494)(FALSE));
}
