// The export table: clients bind accessdesk by these names and ordinals. The members of the
// string classes are reached through functions that take the object first.
#include <cstdlib>
#include <new>

#include "accessdesk/accessdesk.h"
#include "accessdesk/dialup.h"
#include "internal.h"
#include "win32/exports.h"

namespace {
using S = CAccString;
using A = CAccStringArray;

void S700(S* s) { new (s) S(); }
void S701(S* s, const S& o) { new (s) S(o); }
void S702(S* s, char c, int n) { new (s) S(c, n); }
void S703(S* s, const char* t) { new (s) S(t); }
void S704(S* s, const char* t, int n) { new (s) S(t, n); }
void S705(S* s, const unsigned char* t) { new (s) S(t); }
void S706(S* s, int size, int step) { new (s) S(size, step); }
void S707(S* s) { s->~S(); }
int S708(const S* s) { return s->GetLength(); }
BOOL S709(const S* s) { return s->IsEmpty(); }
void S710(S* s) { s->Empty(); }
char S711(const S* s, int i) { return s->GetAt(i); }
char S712(const S* s, int i) { return (*s)[i]; }
void S713(S* s, int i, char c) { s->SetAt(i, c); }
const char* S714(const S* s) { return *s; }
const S* S715(S* s, const S& o) { return &(*s = o); }
const S* S716(S* s, char c) { return &(*s = c); }
const S* S717(S* s, const unsigned char* t) { return &(*s = t); }
const S* S718(S* s, const char* t) { return &(*s = t); }
const S* S719(S* s, const S& o) { return &(*s += o); }
const S* S720(S* s, char c) { return &(*s += c); }
const S* S721(S* s, const unsigned char* t) { return &(*s += t); }
const S* S722(S* s, const char* t) { return &(*s += t); }
int S723(const S* s, const char* t) { return s->Compare(t); }
int S724(const S* s, const char* t) { return s->CompareNoCase(t); }
int S725(const S* s, const char* t, int n) { return s->CompareN(t, n); }
int S726(const S* s, const char* t, int n) { return s->CompareNoCaseN(t, n); }
S* S727(const S* s, int f, int c, S& o) { return &s->Mid(f, c, o); }
S* S728(const S* s, int f, S& o) { return &s->Mid(f, o); }
S* S729(const S* s, int c, S& o) { return &s->Left(c, o); }
S* S730(const S* s, int c, S& o) { return &s->Right(c, o); }
void S731(S* s, int f, int c) { s->Mid(f, c); }
void S732(S* s, int f) { s->Mid(f); }
void S733(S* s, int c) { s->Left(c); }
void S734(S* s, int c) { s->Right(c); }
S* S735(const S* s, const char* set, S& o) { return &s->SpanIncluding(set, o); }
S* S736(const S* s, const char* set, S& o) { return &s->SpanExcluding(set, o); }
void S737(S* s) { s->MakeUpper(); }
void S738(S* s) { s->MakeLower(); }
void S739(S* s) { s->MakeReverse(); }
void S740(S* s) { s->TrimRight(); }
void S741(S* s) { s->TrimLeft(); }
int S742(const S* s, char c) { return s->Find(c); }
int S743(const S* s, char c) { return s->ReverseFind(c); }
int S744(const S* s, const char* set) { return s->FindOneOf(set); }
int S745(const S* s, const char* t) { return s->Find(t); }
int S746(const S* s, char c) { return s->FindNoCase(c); }
int S747(const S* s, char c) { return s->ReverseFindNoCase(c); }
int S748(const S* s, const char* set) { return s->FindOneOfNoCase(set); }
int S749(const S* s, const char* t) { return s->FindNoCase(t); }
void S750(S* s, const char* format, ...) {
  va_list args;
  va_start(args, format);
  s->FormatV(format, args);
  va_end(args);
}
void S751(S* s, UINT id, ...) {
  S format;
  format.LoadString(id);
  va_list args;
  va_start(args, id);
  s->FormatV(format, args);
  va_end(args);
}
BOOL S752(S* s, UINT id) { return s->LoadString(id); }
char* S753(S* s, int n) { return s->GetBuffer(n); }
int S754(S* s, int n) { return s->ReleaseBuffer(n); }
char* S755(S* s, int n) { return s->SetBufferSize(n); }
void S756(S* s) { s->FreeExtra(); }
int S757(const S* s) { return s->GetBufferSize(); }

BOOL S770(const S& a, const S& b) { return a == b; }
BOOL S771(const S& a, const char* b) { return a == b; }
BOOL S772(const char* a, const S& b) { return a == b; }
BOOL S773(const S& a, const S& b) { return a != b; }
BOOL S774(const S& a, const char* b) { return a != b; }
BOOL S775(const char* a, const S& b) { return a != b; }
BOOL S776(const S& a, const S& b) { return a < b; }
BOOL S777(const S& a, const char* b) { return a < b; }
BOOL S778(const char* a, const S& b) { return a < b; }
BOOL S779(const S& a, const S& b) { return a > b; }
BOOL S780(const S& a, const char* b) { return a > b; }
BOOL S781(const char* a, const S& b) { return a > b; }
BOOL S782(const S& a, const S& b) { return a <= b; }
BOOL S783(const S& a, const char* b) { return a <= b; }
BOOL S784(const char* a, const S& b) { return a <= b; }
BOOL S785(const S& a, const S& b) { return a >= b; }
BOOL S786(const S& a, const char* b) { return a >= b; }
BOOL S787(const char* a, const S& b) { return a >= b; }

void A800(A* a) { new (a) A(); }
void A801(A* a, int capacity, int step) { new (a) A(capacity, step); }
void A802(A* a) { a->~A(); }
int A803(const A* a) { return a->GetSize(); }
const char* A804(const A* a, int i) { return a->GetAt(i); }
int A805(A* a, const char* s) { return a->Add(s); }
void A806(A* a, int i, const char* s) { a->SetAt(i, s); }
void A807(A* a, int i, const char* s) { a->InsertAt(i, s); }
void A808(A* a, int i) { a->RemoveAt(i); }
void A809(A* a) { a->RemoveAll(); }

using R = CAccSyncReader;
void R290(R* r) { new (r) R(); }
void R291(R* r) { r->~R(); }
BOOL R292(R* r, const char* url, DWORD flags, const char* body, int length, const char** pairs, int count) {
  return r->Open(url, flags, body, length, pairs, count);
}
int R293(R* r, char* buffer, int size) { return r->Read(buffer, size); }
void R294(R* r) { r->Close(); }
void R295(R* r) { r->Cancel(); }
const char* R296(R* r) { return r->GetErrorText(); }
CAccessObject* R297(R* r) { return r->GetAccessObject(); }

using N = CAccNewsSession;
void N310(N* n) { new (n) N(); }
void N311(N* n) { n->~N(); }
void N312(N* n) { n->Disconnect(); }
void N313(N* n, int mode) { n->SetMode(mode); }
BOOL N314(N* n, const char* server, int port) { return n->Connect(server, port); }
BOOL N315(N* n, int index, const char* argument) { return n->SendCommand(index, argument); }
BOOL N316(N* n, const char* article) { return n->Post(article); }
int N317(N* n, char* buffer, int size) { return n->ReadResponse(buffer, size); }
void N318(N* n) { n->Cancel(); }

#define ORD(n) {nullptr, n, PEL_EXPORT_FN(S##n)}
#define AORD(n) {nullptr, n, PEL_EXPORT_FN(A##n)}
#define NAMED(f, n) {#f, n, PEL_EXPORT_FN(f)}
#define BYORD(f, n) {nullptr, n, PEL_EXPORT_FN(f)}
#define FLAT(f, n) {#f, n, PEL_EXPORT_FN(accflat::f)}

const PelExportEntry kTable[] = {
    ORD(700), ORD(701), ORD(702), ORD(703), ORD(704), ORD(705), ORD(706), ORD(707), ORD(708), ORD(709), ORD(710),
    ORD(711), ORD(712), ORD(713), ORD(714), ORD(715), ORD(716), ORD(717), ORD(718), ORD(719), ORD(720), ORD(721),
    ORD(722), ORD(723), ORD(724), ORD(725), ORD(726), ORD(727), ORD(728), ORD(729), ORD(730), ORD(731), ORD(732),
    ORD(733), ORD(734), ORD(735), ORD(736), ORD(737), ORD(738), ORD(739), ORD(740), ORD(741), ORD(742), ORD(743),
    ORD(744), ORD(745), ORD(746), ORD(747), ORD(748), ORD(749), ORD(750), ORD(751), ORD(752), ORD(753), ORD(754),
    ORD(755), ORD(756), ORD(757), ORD(770), ORD(771), ORD(772), ORD(773), ORD(774), ORD(775), ORD(776), ORD(777),
    ORD(778), ORD(779), ORD(780), ORD(781), ORD(782), ORD(783), ORD(784), ORD(785), ORD(786), ORD(787),
    AORD(800), AORD(801), AORD(802), AORD(803), AORD(804), AORD(805), AORD(806), AORD(807), AORD(808), AORD(809),
    FLAT(Empty, 530), FLAT(IsEmpty, 531), FLAT(Copy, 532), FLAT(Add, 533), FLAT(AddN, 534), FLAT(Left, 535),
    FLAT(Mid, 536), FLAT(Find, 537), FLAT(FindStr, 538), FLAT(FindOneOf, 539), FLAT(ReverseFind, 540),
    FLAT(GetLength, 541), FLAT(Compare, 542), FLAT(CompareNoCase, 543), FLAT(CompareN, 544),
    FLAT(CompareNoCaseN, 545), FLAT(FindNoCase, 546), FLAT(FindStrNoCase, 547),
    NAMED(EntryAutoProxy, 613),
    // stored logins
    BYORD(GetAuthData, 500), BYORD(SetAuthData, 501), BYORD(EncodeAuthData, 502), BYORD(MakeBasicAuthString, 503),
    BYORD(DecodeAuthorization, 504), BYORD(RegLoadAuthData, 505), BYORD(RegSaveAuthData, 506),
    BYORD(RegDeleteAuthData, 507),
    // URLs
    NAMED(GetCorrectURL, 400), NAMED(GetEntireURL, 401), NAMED(SplitURL, 404), NAMED(CreatePluralDirectorys, 450),
    NAMED(IsSpace, 459), NAMED(GetFileNameFromURL, 465), NAMED(GetExtFromURL, 466), NAMED(GetTempFileFromURL, 467),
    NAMED(IsValidPointer, 468), NAMED(IsEmptyString, 469), NAMED(GetPathFromURL, 600), NAMED(IsNewsGroup, 602),
    NAMED(GetLastChar, 618), NAMED(SplitURLPtr, 830), NAMED(GetCorrectURLPtr, 831), NAMED(GetEntireURLPtr, 832),
    NAMED(GetFileNameFromURLPtr, 838), NAMED(GetExtFromURLPtr, 839),
    // headers, dates and MIME types
    NAMED(CheckHttpHeader, 451), NAMED(GetHeaderField, 452), NAMED(GetNumber, 453), NAMED(ConvertTime, 454),
    NAMED(GMTToLocalTime, 455), NAMED(LocalTimeToGMT, 456), NAMED(latoi, 457), NAMED(UpdateMimeTypeData, 460),
    NAMED(GetTypeFromURL, 461), NAMED(GetExtFromType, 462), NAMED(GetActionFromType, 463),
    NAMED(GetTypeFromExt, 464), NAMED(GetNextHeader, 601), NAMED(GetHeaderField2, 617),
    NAMED(GetTypeFromURLPtr, 835), NAMED(GetExtFromTypePtr, 836), NAMED(GetTypeFromExtPtr, 837),
    // Japanese codes and Base64
    NAMED(GetKanjiCodeType, 390), NAMED(ConvertKanjiCode, 391), NAMED(SjisToJis, 392), NAMED(EncodeByBase64, 393),
    NAMED(CalcSizeForBase64, 394), NAMED(ConvertKanjiCodeEx, 395),
    // settings
    NAMED(RegLoadCacheDir, 410), NAMED(RegSaveCacheDir, 411), NAMED(RegLoadCacheMode, 412),
    NAMED(RegSaveCacheMode, 413), NAMED(RegLoadCacheDays, 414), NAMED(RegSaveCacheDays, 415),
    NAMED(RegLoadMaxCacheSize, 416), NAMED(RegSaveMaxCacheSize, 417), NAMED(RegLoadMinCacheFreeSpace, 418),
    NAMED(RegSaveMinCacheFreeSpace, 419), NAMED(RegLoadVisitDays, 420), NAMED(RegSaveVisitDays, 421),
    NAMED(RegLoadKanjiConvMode, 422), NAMED(RegSaveKanjiConvMode, 423), NAMED(RegLoadWinsockTimeout, 424),
    NAMED(RegSaveWinsockTimeout, 425), NAMED(RegLoadProtocolData, 426), NAMED(RegSaveProtocolData, 427),
    NAMED(RegLoadUseProxy, 428), NAMED(RegSaveUseProxy, 429), NAMED(RegLoadNoProxy, 430),
    NAMED(RegSaveNoProxy, 431), NAMED(RegStartTypeData, 432), NAMED(RegNextTypeData, 433),
    NAMED(RegEndTypeData, 434), NAMED(RegLoadTypeData, 435), NAMED(RegSaveTypeData, 436),
    NAMED(RegDeleteTypeData, 437), NAMED(RegLoadSZ, 440), NAMED(RegSaveSZ, 441), NAMED(RegLoadDWord, 442),
    NAMED(RegSaveDWord, 443), NAMED(RegLoadAuthSave, 444), NAMED(RegSaveAuthSave, 445),
    NAMED(RegLoadDialupConnect, 446), NAMED(RegSaveDialupConnect, 447), NAMED(RegQuerySZ, 448),
    NAMED(RegQueryDWord, 449), NAMED(RegLoadSmtpServer, 470), NAMED(RegSaveSmtpServer, 471),
    NAMED(RegLoadSmtpPort, 472), NAMED(RegSaveSmtpPort, 473), NAMED(RegLoadMailAddress, 474),
    NAMED(RegSaveMailAddress, 475), NAMED(RegLoadMailName, 476), NAMED(RegSaveMailName, 477),
    NAMED(RegLoadSendMailWarning, 478), NAMED(RegSaveSendMailWarning, 479), NAMED(RegLoadTelnetApp, 480),
    NAMED(RegSaveTelnetApp, 481), NAMED(RegLoadNewsServer, 482), NAMED(RegSaveNewsServer, 483),
    NAMED(RegLoadNewsPort, 484), NAMED(RegSaveNewsPort, 485), NAMED(RegLoadPostWarning, 486),
    NAMED(RegSavePostWarning, 487), NAMED(RegLoadUseMyAdrsInFTP, 488), NAMED(RegSaveUseMyAdrsInFTP, 489),
    NAMED(RegLoadCookieAccept, 490), NAMED(RegSaveCookieAccept, 491), NAMED(RegLoadAutoProxyURL, 492),
    NAMED(RegSaveAutoProxyURL, 493), NAMED(RegLoadUseProxyEx, 494), NAMED(RegSaveUseProxyEx, 495),
    NAMED(RegDeleteAllKeys, 499), NAMED(RegLoadCacheDirPtr, 850), NAMED(RegLoadProtocolDataPtr, 851),
    NAMED(RegLoadNoProxyPtr, 852), NAMED(RegNextTypeDataPtr, 853), NAMED(RegLoadTypeDataPtr, 854),
    NAMED(RegLoadNewsServerPtr, 855), NAMED(RegLoadSmtpServerPtr, 856), NAMED(RegLoadMailAddressPtr, 857),
    NAMED(RegLoadMailNamePtr, 858), NAMED(RegLoadTelnetAppPtr, 859), NAMED(RegLoadAutoProxyURLPtr, 860),
    // process-wide switches and message boxes
    NAMED(SetAppNameToVidOze, 402), NAMED(AccsMessageBox, 403), NAMED(SetAutoDialup, 405), NAMED(GetAutoDialup, 406),
    NAMED(SetMainFrameWnd, 407), NAMED(SetCookieAccept, 408), NAMED(GetCookieAccept, 409), NAMED(SetSilentMode, 458),
    NAMED(SetAuthNameToVidOze, 604), NAMED(SetPostWarning, 605), NAMED(GetPostWarning, 606),
    NAMED(SetNotAccessCanceledAuth, 607), NAMED(GetNotAccessCanceledAuth, 608), NAMED(ClearCanceledAuth, 609),
    NAMED(SetAccsPanelNotification, 611), NAMED(AccsMessageBoxEx, 614), NAMED(SetSmtpServerAndPort, 623),
    NAMED(SetDialupProc, 624),
    // dial-up
    NAMED(LoadDialup, 510), NAMED(SetLogin, 511), NAMED(Login, 512), NAMED(IsDialupConnecting, 513),
    NAMED(DialupDisConnect, 514), NAMED(GetDialupUserName, 515), NAMED(GetDialupPassWord, 516),
    NAMED(GetDialupEntryName, 517), NAMED(SetDialupEntryName, 518), NAMED(GetRASError, 519),
    NAMED(GetDialupUserNamePtr, 820), NAMED(GetDialupPassWordPtr, 821), NAMED(GetDialupEntryNamePtr, 822),
    // proxy selection
    NAMED(IsNoProxy, 603), NAMED(IsNoProxyPtr, 833),
    // access requests
    NAMED(InitVisitData, 560), NAMED(TerminateVisitData, 561), NAMED(LoadVisitData, 562), NAMED(SaveVisitData, 563),
    NAMED(GetVisitData, 564), NAMED(SetVisitData, 565), NAMED(ModifyVisitFlags, 566), NAMED(GetFirstVisitData, 567),
    NAMED(GetNextVisitData, 568), NAMED(GetNextVisitDataEnd, 569), NAMED(IsVisited, 385),
    NAMED(DeleteAllVisitData, 571), NAMED(GetVisitManagementData, 572), NAMED(ClearAllVisitMarks, 573),
    NAMED(SetCookie, 690), NAMED(GetCookie, 691), NAMED(GetCookieStart, 692), NAMED(GetCookieEnd, 693),
    NAMED(GetCookiePtr, 694),
    NAMED(InitCacheData, 370), NAMED(TerminateCacheData, 371), NAMED(DeleteAllCacheData, 372),
    NAMED(ChangeCacheDir, 373), NAMED(RestoreCacheData, 374), NAMED(GetCacheData, 375), NAMED(SaveCacheData, 376),
    NAMED(GetCacheManagementData, 377), NAMED(GetCacheList, 378), NAMED(GetCacheDataEx, 379),
    NAMED(RequestURL, 350), NAMED(CancelLoading, 351), NAMED(AvailCacheFile, 352), NAMED(CancelCaching, 353),
    NAMED(SuspendLoading, 354), NAMED(ResumeLoading, 355), NAMED(BackLoading, 356), NAMED(GetAccessObject, 357),
    NAMED(CancelAllLoading, 358), NAMED(SetMaxAccess, 359), NAMED(GetMaxAccess, 360), NAMED(GetAccessCount, 361),
    NAMED(WaitCleanupAccess, 362), NAMED(GetAccessDataSize, 266), NAMED(GetAccessLoadDate, 267),
    NAMED(GetAccessModifiedDate, 268), NAMED(GetAccessTypeAction, 269), NAMED(GetAccessCacheState, 270),
    NAMED(GetAccessErrorText, 271), NAMED(GetAccessCacheFallback, 272), NAMED(GetAccessReserved, 273),
    // synchronous reader and news session, by ordinal only
    BYORD(R290, 290), BYORD(R291, 291), BYORD(R292, 292), BYORD(R293, 293), BYORD(R294, 294), BYORD(R295, 295),
    BYORD(R296, 296), BYORD(R297, 297),
    BYORD(N310, 310), BYORD(N311, 311), BYORD(N312, 312), BYORD(N313, 313), BYORD(N314, 314), BYORD(N315, 315),
    BYORD(N316, 316), BYORD(N317, 317), BYORD(N318, 318),
    // mail sending and the news parts
    NAMED(SendMail, 520), NAMED(SendMailByFormTag, 521), NAMED(SendMailEx, 522), NAMED(SendMailByFormTagEx, 523),
    NAMED(NwrGetOriginalFileName, 610), NAMED(NwrConvKanjiCodeFromBuff, 612),
};

}  // namespace

extern "C" PEL_EXPORT const PelExportEntry* PelExportTable(size_t* count) {
  *count = sizeof kTable / sizeof kTable[0];
  return kTable;
}

// The library's loading and unloading, as the application object of a library has them. Its
// unloading runs when the library is freed (dlclose), not at the end of the process, where the
// layer's objects and the program's are already gone: the process then simply ends.
namespace {
__attribute__((constructor)) void LibraryLoaded() { std::atexit(accessdesk::detail::NoteProcessEnding); }

__attribute__((destructor)) void LibraryUnloading() {
  if (accessdesk::detail::UnloadingDue()) accessdesk::detail::UnloadLibrary();
}
}  // namespace
