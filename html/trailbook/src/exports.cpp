// The export table: trailbook is bound by ordinal only. The members of its classes are reached
// through functions that take the object first; a constructor builds into the caller's storage.
#include <new>

#include "trailbook/trailbook.h"
#include "win32/exports.h"

// Publishes the library's functions and class members under fixed numbers. Free functions go into
// the table directly, while class members get a small plain function that takes the object as its
// first argument and forwards the call. Objects live in storage the client supplies: a construct
// entry must run before any other entry for that object, and the matching destroy entry must run
// last. The wrappers add no checks, so the preconditions of the class methods apply unchanged to
// their callers. Entries carry a null in place of a name, leaving the number as the means of
// binding.
#define BY_ORDINAL(f, n) {nullptr, n, PEL_EXPORT_FN(f)}

namespace {

// A constructor has no address that a table could hold, so each class gets an instance of this
// function instead.
template <typename T>
void Construct(T* p) {
  // Placement new allocates nothing: p must point to unused storage of at least sizeof(T) bytes
  // with T's alignment. Running it over a live object would lose whatever that object holds.
  new (p) T();
}
// Ends the object's life but leaves its storage to the caller, who may build a new object there or
// release the memory.
template <typename T>
void Destroy(T* p) {
  // For classes with a virtual destructor the call is dispatched, so destroying a CHistEntry
  // through the CHistRequest entry still runs the entry's destructor.
  p->~T();
}

// Shared blocks.
using SB = CSharedBlock;
// The number in a wrapper's name is its ordinal and is repeated in the table below; keep the two
// in step when adding one.
BOOL SB258(SB* b, LPCSTR base, DWORD id, DWORD size) { return b->Create(base, id, size); }
// A block opened this way reports a size of -1; the bytes really available come from
// GetMappedSize().
BOOL SB259(SB* b, LPCSTR base, DWORD id) { return b->Open(base, id); }
void SB260(SB* b) { b->Close(); }
// The result is the new position, not a count: eight bytes written at position 16 give 24 when
// they fit. To notice a write cut short at the end of the block, compare the result with the
// position before it.
DWORD SB261(SB* b, const void* bytes, DWORD count) { return b->Write(bytes, count); }
// Cut short in the same way as a write, so dest may be filled only in part; the difference of the
// positions tells how far.
DWORD SB262(SB* b, void* dest, DWORD count) { return b->Read(dest, count); }
// Takes no object, since the method is static; a size can be asked for before any block exists.
DWORD SB263(LPCSTR text) { return SB::GetStringSize(text); }
DWORD SB264(SB* b, LPCSTR text) { return b->WriteString(text); }
// The CString crosses the library boundary by reference, so client and library must agree on its
// layout and on the heap behind it.
DWORD SB265(SB* b, CString& out) { return b->ReadString(out); }

// Frame records.
CMarkRecordList* FR472(CMarkRecordList* l, const CMarkRecordList& o) { return &(*l = o); }
// Assignment needs a live target: run ordinal 480 on raw storage first. The address returned is r
// itself, which stands in for the reference that operator= gives.
CMarkRecord* FR482(CMarkRecord* r, const CMarkRecord& o) { return &(*r = o); }

// History requests, entries and lists.
using HR = CHistRequest;
using HL = CHistList;
// The length travels separately, so the body may contain zero bytes.
void HR312(HR* r, const void* bytes, LONG length) { r->SetBody(bytes, length); }
// The operator is not virtual and is chosen by the parameter type. Given two history entries, it
// assigns their request part and leaves the document fields of the target as they were.
HR* HR313(HR* r, const HR& o) { return &(*r = o); }
// Also bound to the request class, so on a history entry it does not reach the title, the key or
// the other fields the entry adds.
void HR314(HR* r) { r->Clear(); }
void HR315(HR* r, const char* const* texts, LONG n) { r->SetPairs(texts, n); }
// Ask for the size, provide the buffer, then call ordinal 317, with no change to the request in
// between; a longer URL or body would need more room than was reserved.
DWORD HR316(const HR* r) { return r->GetPackedSize(); }
// No size is passed along, unlike the unpacking entry that follows, because here the caller has
// measured the buffer itself.
BYTE* HR317(const HR* r, BYTE* buffer) { return r->Pack(buffer); }
// With the bytes readable at the buffer, since a packed request comes from another window.
const BYTE* HR318(HR* r, const BYTE* buffer, DWORD size) { return r->Unpack(buffer, size); }
// Another static method without an object argument; both requests are passed by reference and so
// may not be null.
BOOL HR319(const HR& a, const HR& b) { return HR::IsEqual(a, b); }
int HL282(const HL* l) { return l->GetCount(); }
int HL283(const HL* l) { return l->GetCurrentIndex(); }
// The index is stored as given, even beyond the last entry; it takes effect when a current-entry
// call uses it.
void HL284(HL* l, int i) { l->SetCurrentIndex(i); }
CHistEntry* HL287(const HL* l, int i) { return l->GetEntry(i); }
const char* HL288(const HL* l, int i) { return l->GetURL(i); }
// Wrappers are grouped by what they read, not by number, so an ordinal cannot be worked out from
// its neighbours: this one is 568 between 288 and 307.
DWORD HL568(const HL* l, int i) { return l->GetDocFlags(i); }
const char* HL307(const HL* l, int i) { return l->GetKeyText(i); }
DWORD HL560(const HL* l, int i) { return l->GetKeyNumber(i); }
const char* HL289(const HL* l, int i) { return l->GetTitle(i); }
const char* HL290(const HL* l, int i) { return l->GetText1(i); }
const char* HL291(const HL* l, int i) { return l->GetText2(i); }
const char* HL305(const HL* l, int i) { return l->GetText3(i); }
// Results come back through the pointers; the BOOL has to be tested before they are used.
BOOL HL292(const HL* l, int i, const char** url, DWORD* flags, const BYTE** body, LONG* length, char*** pairs,
           LONG* count) {
  return l->GetRequest(i, url, flags, body, length, pairs, count);
}
// Gives null while the current index is negative, for instance -1, without asking the array.
CHistEntry* HL293(const HL* l) { return l->GetCurrentEntry(); }
// Hands the current index to the indexed getter without testing it for a negative value, as the
// other current-entry texts and numbers do.
const char* HL294(const HL* l) { return l->GetCurrentURL(); }
DWORD HL569(const HL* l) { return l->GetCurrentDocFlags(); }
const char* HL308(const HL* l) { return l->GetCurrentKeyText(); }
DWORD HL561(const HL* l) { return l->GetCurrentKeyNumber(); }
const char* HL295(const HL* l) { return l->GetCurrentTitle(); }
const char* HL296(const HL* l) { return l->GetCurrentText1(); }
const char* HL297(const HL* l) { return l->GetCurrentText2(); }
const char* HL306(const HL* l) { return l->GetCurrentText3(); }
BOOL HL298(const HL* l, const char** url, DWORD* flags, const BYTE** body, LONG* length, char*** pairs, LONG* count) {
  return l->GetCurrentRequest(url, flags, body, length, pairs, count);
}
// Reads the extra data of the entry at i; the writing counterpart, ordinal 303, has no index and
// works on the current entry.
BOOL HL302(const HL* l, int i, DWORD* n1, DWORD* n2, const char** text, CMarkRecordList** frames) {
  return l->GetExtra(i, n1, n2, text, frames);
}
BOOL HL304(const HL* l, DWORD* n1, DWORD* n2, const char** text, CMarkRecordList** frames) {
  return l->GetCurrentExtra(n1, n2, text, frames);
}
// To change another entry, make it current first with ordinal 284 and set the old index again
// afterwards.
BOOL HL303(HL* l, DWORD n1, DWORD n2, const char* text, const CMarkRecordList* frames) {
  return l->SetCurrentExtra(n1, n2, text, frames);
}
// The long argument list must keep the order of CHistList::Add. Key and visit are adjacent
// strings, as are the title and the three texts, so the compiler would not notice an exchange.
int HL309(HL* l, int index, const char* url, DWORD flags, const void* body, LONG length, const char* const* pairs,
          LONG count, DWORD docFlags, const char* key, const char* visit, DWORD keyNumber, const char* title,
          const char* text1, const char* text2, const char* text3) {
  return l->Add(index, url, flags, body, length, pairs, count, docFlags, key, visit, keyNumber, title, text1, text2,
                text3);
}
// Differs from ordinal 309 in having neither an index nor a visit text; the key number therefore
// follows the key directly.
int HL299(HL* l, const char* url, DWORD flags, const void* body, LONG length, const char* const* pairs, LONG count,
          DWORD docFlags, const char* key, DWORD keyNumber, const char* title, const char* text1, const char* text2,
          const char* text3) {
  return l->InsertNew(url, flags, body, length, pairs, count, docFlags, key, keyNumber, title, text1, text2, text3);
}
// Takes the same arguments as ordinal 299 with the entry's index in front.
int HL300(HL* l, int i, const char* url, DWORD flags, const void* body, LONG length, const char* const* pairs,
          LONG count, DWORD docFlags, const char* key, DWORD keyNumber, const char* title, const char* text1,
          const char* text2, const char* text3) {
  return l->Update(i, url, flags, body, length, pairs, count, docFlags, key, keyNumber, title, text1, text2, text3);
}
void HL301(HL* l, int n) { l->DropNewest(n); }

// Marks.
using MN = CMarkNode;
using MF = CMarkFile;
// The kind is one of the CMarkNode constants; kNewFolder is 5, which the mask 3 reduces to 1, so
// Kind() reports such a node as a folder.
MN* MN322(MN* n, DWORD kind, LPCSTR title, LPCSTR url, LPCSTR description) {
  return n->AddChild(kind, title, url, description);
}
void MN323(MN* n, MN* child) { n->RemoveChild(child); }
// Assigns as a plain node. For a CMarkFile use ordinal 342, because the operator is picked by the
// pointer's type and not by the object's.
MN* MN324(MN* n, const MN& o) { return &(*n = o); }
MN* MN325(const MN* n) { return n->Clone(); }
// Load is not virtual either: calling this on a CMarkFile bypasses CMarkFile::Load, which ordinal
// 348 reaches.
BOOL MN326(MN* n, LPCSTR path) { return n->Load(path); }
// For saving, the choice does not matter, since CMarkFile::Save only forwards to this same method.
BOOL MN327(const MN* n, LPCSTR path) { return n->Save(path); }
// One entry serves reading and writing; the archive's own mode decides which. Exceptions are not
// caught here and pass through to the client, which must be ready for CArchiveException and the
// file's exceptions.
void MN328(MN* n, CArchive& ar) { n->Serialize(ar); }
void MN329(MN* n) { n->Clear(); }
void MN330(MN* n) { n->DeleteChildren(); }
// Takes any node as its source, so a plain tree can be assigned to a mark file.
MF* MF342(MF* f, const MN& o) { return &(*f = o); }
void MF343(MF* f, MN* n) { f->IndexSubtree(n); }
void MF344(MF* f, MN* n) { f->UnindexSubtree(n); }
// Empties only the array of pointers; the nodes themselves stay in the tree. Positions obtained
// earlier are void afterwards, and ordinal 346 then gives null for 0 and above.
void MF345(MF* f) { f->ClearIndex(); }
// An index of -1 gives the root, which is the file object itself and not part of the index. Test
// for null with other values.
MN* MF346(MF* f, int i) { return f->GetNode(i); }
int MF347(const MF* f, MN* n) { return f->FindNode(n); }
// The counterpart of ordinal 326 for a mark file; pick it by the object's real class.
BOOL MF348(MF* f, LPCSTR path) { return f->Load(path); }
BOOL MF349(const MF* f, LPCSTR path) { return f->Save(path); }
void MF350(MF* f) { f->Reset(); }

}  // namespace

// Clients know these functions by number alone, so an ordinal in use must keep its function, its
// parameters and their order; a changed number would link a client to something else without any
// name to reveal it. ReservedZero and ReservedNothing each stand under two numbers, which keeps
// those ordinals resolvable. The macro splits its arguments at commas, so a template instance with
// more than one argument would need an alias first.
PEL_EXPORT_TABLE(BY_ORDINAL(GetControlClsid, 460), BY_ORDINAL(MapControlDispIds, 461),
                 BY_ORDINAL(ReportMemoryException, 550), BY_ORDINAL(ReportArchiveException, 551),
                 BY_ORDINAL(GetArchiveExceptionText, 552), BY_ORDINAL(ReportFileError, 553),
                 BY_ORDINAL(GetFileExceptionText, 554), BY_ORDINAL(EscapeMarkText, 414),
                 BY_ORDINAL(UnescapeMarkText, 415), BY_ORDINAL(IsDefaultBrowser, 540),
                 BY_ORDINAL(SetDefaultBrowser, 541), BY_ORDINAL(IsControlType, 570),
                 BY_ORDINAL(RegisterWindow, 450), BY_ORDINAL(UnregisterWindow, 451),
                 BY_ORDINAL(GetWindowSlotCount, 452), BY_ORDINAL(CountLiveWindows, 453),
                 BY_ORDINAL(GetWindowAt, 454), BY_ORDINAL(FindWindowSlot, 455),
                 BY_ORDINAL(GetFirstLiveWindow, 456), BY_ORDINAL(NotifyVisitList, 564),
                 BY_ORDINAL(GetFileNameFromURL, 409), BY_ORDINAL(MakeRecentMenuText, 410),
                 BY_ORDINAL(CompleteURL, 411), BY_ORDINAL(StripBlanks, 412), BY_ORDINAL(ParseListField, 490),
                 BY_ORDINAL(ParseNumber, 491), BY_ORDINAL(EllipsizeText, 492), BY_ORDINAL(GetOpenCommand, 507),
                 BY_ORDINAL(LoadMarkFile, 372),
                 BY_ORDINAL(SaveMarkFile, 373),
                 BY_ORDINAL(LoadFtpHomeFolder, 543),
                 BY_ORDINAL(SaveFtpHomeFolder, 544),
                 BY_ORDINAL(LoadMailerApp, 418),
                 BY_ORDINAL(SaveMailerApp, 421),
                 BY_ORDINAL(LoadMailerOption, 420),
                 BY_ORDINAL(SaveMailerOption, 419),
                 BY_ORDINAL(LoadUserIndFileName, 432),
                 BY_ORDINAL(SaveUserIndFileName, 433),
                 BY_ORDINAL(LoadDialupEntryName, 444),
                 BY_ORDINAL(SaveDialupEntryName, 445),
                 BY_ORDINAL(LoadOpenFileDir, 446),
                 BY_ORDINAL(SaveOpenFileDir, 447),
                 BY_ORDINAL(LoadSaveFileDir, 448),
                 BY_ORDINAL(SaveSaveFileDir, 449),
                 BY_ORDINAL(LoadNewsSigFile, 536),
                 BY_ORDINAL(SaveNewsSigFile, 537),
                 BY_ORDINAL(LoadNewsReader, 503),
                 BY_ORDINAL(SaveNewsReader, 504),
                 BY_ORDINAL(LoadNewsReaderOption, 505),
                 BY_ORDINAL(SaveNewsReaderOption, 506),
                 BY_ORDINAL(LoadFtpTool, 545),
                 BY_ORDINAL(SaveFtpTool, 546),
                 BY_ORDINAL(LoadFtpToolOption, 547),
                 BY_ORDINAL(SaveFtpToolOption, 548),
                 BY_ORDINAL(LoadNewsProgID, 520),
                 BY_ORDINAL(SaveNewsProgID, 521),
                 BY_ORDINAL(LoadFtpManagerProgID, 524),
                 BY_ORDINAL(SaveFtpManagerProgID, 525),
                 BY_ORDINAL(LoadViewerPosition, 362),
                 BY_ORDINAL(SaveViewerPosition, 363),
                 BY_ORDINAL(LoadVisitPosition, 364),
                 BY_ORDINAL(SaveVisitPosition, 365),
                 BY_ORDINAL(LoadSrcDlgPosition, 366),
                 BY_ORDINAL(SaveSrcDlgPosition, 367),
                 BY_ORDINAL(LoadHistDlgPosition, 368),
                 BY_ORDINAL(SaveHistDlgPosition, 369),
                 BY_ORDINAL(LoadMarkDlgPosition, 370),
                 BY_ORDINAL(SaveMarkDlgPosition, 371),
                 BY_ORDINAL(LoadVisitToolBarRect, 394),
                 BY_ORDINAL(SaveVisitToolBarRect, 395),
                 BY_ORDINAL(LoadToolBarSmall, 386),
                 BY_ORDINAL(SaveToolBarSmall, 387),
                 BY_ORDINAL(LoadStatusBarDisp, 388),
                 BY_ORDINAL(SaveStatusBarDisp, 389),
                 BY_ORDINAL(LoadInfoBarDisp, 390),
                 BY_ORDINAL(SaveInfoBarDisp, 391),
                 BY_ORDINAL(LoadURLBarDisp, 495),
                 BY_ORDINAL(SaveURLBarDisp, 496),
                 BY_ORDINAL(LoadVisitToolBarDisp, 396),
                 BY_ORDINAL(SaveVisitToolBarDisp, 397),
                 BY_ORDINAL(LoadVisitToolBarSmall, 398),
                 BY_ORDINAL(SaveVisitToolBarSmall, 399),
                 BY_ORDINAL(LoadVisitStatusBarDisp, 400),
                 BY_ORDINAL(SaveVisitStatusBarDisp, 401),
                 BY_ORDINAL(LoadUseMakerMail, 518),
                 BY_ORDINAL(SaveUseMakerMail, 519),
                 BY_ORDINAL(LoadUserIndUse, 430),
                 BY_ORDINAL(SaveUserIndUse, 431),
                 BY_ORDINAL(LoadPrintHeader, 440),
                 BY_ORDINAL(SavePrintHeader, 441),
                 BY_ORDINAL(LoadPrintFooter, 442),
                 BY_ORDINAL(SavePrintFooter, 443),
                 BY_ORDINAL(LoadViewerZoomed, 497),
                 BY_ORDINAL(SaveViewerZoomed, 498),
                 BY_ORDINAL(LoadVisitZoomed, 499),
                 BY_ORDINAL(SaveVisitZoomed, 500),
                 BY_ORDINAL(LoadServiceMenu, 501),
                 BY_ORDINAL(SaveServiceMenu, 502),
                 BY_ORDINAL(SaveUseNewsBrowser, 523),
                 BY_ORDINAL(LoadUseFtpManager, 526),
                 BY_ORDINAL(SaveUseFtpManager, 527),
                 BY_ORDINAL(LoadCheckBrowser, 538),
                 BY_ORDINAL(SaveCheckBrowser, 539),
                 BY_ORDINAL(LoadSystemSettingFlags, 376),
                 BY_ORDINAL(SaveSystemSettingFlags, 377),
                 BY_ORDINAL(LoadVisitToolBarID, 392),
                 BY_ORDINAL(SaveVisitToolBarID, 393),
                 BY_ORDINAL(LoadActiveTabIndex, 422),
                 BY_ORDINAL(SaveActiveTabIndex, 423),
                 BY_ORDINAL(LoadUserIndFrameCt, 434),
                 BY_ORDINAL(SaveUserIndFrameCt, 435),
                 BY_ORDINAL(LoadUserIndFrameTime, 436),
                 BY_ORDINAL(SaveUserIndFrameTime, 437),
                 BY_ORDINAL(LoadUseNewsBrowser, 522), BY_ORDINAL(LoadInputURLs, 360), BY_ORDINAL(SaveInputURLs, 361), BY_ORDINAL(LoadRecentMarkFiles, 565),
                 BY_ORDINAL(SaveRecentMarkFiles, 566), BY_ORDINAL(LoadHistDlgColWidth, 427), BY_ORDINAL(SaveHistDlgColWidth, 428),
                 BY_ORDINAL(LoadHomePage, 374), BY_ORDINAL(SaveHomePage, 375), BY_ORDINAL(LoadServiceTopMenu, 563),
                 BY_ORDINAL(LoadWindowArrangeMargin, 378), BY_ORDINAL(SaveWindowArrangeMargin, 379), BY_ORDINAL(LoadBarID, 380),
                 BY_ORDINAL(SaveBarID, 381), BY_ORDINAL(LoadBarRect, 382), BY_ORDINAL(SaveBarRect, 383), BY_ORDINAL(LoadBarDisp, 384),
                 BY_ORDINAL(SaveBarDisp, 385), BY_ORDINAL(LoadPrintMargin, 438), BY_ORDINAL(SavePrintMargin, 439),
                 BY_ORDINAL(LoadFavoritesFolder, 542), BY_ORDINAL(EnumBrowsers, 424), BY_ORDINAL(FindBrowsersForType, 425),
                 BY_ORDINAL(RegisterBrowser, 426), BY_ORDINAL(ReservedZero, 493), BY_ORDINAL(ReservedZero, 516),
                 BY_ORDINAL(ReservedNothing, 494), BY_ORDINAL(ReservedNothing, 517),
                 BY_ORDINAL(AddInputURL, 402), BY_ORDINAL(AddRecentMarkFile, 403),
                 BY_ORDINAL(Construct<CSharedBlock>, 256), BY_ORDINAL(Destroy<CSharedBlock>, 257), BY_ORDINAL(SB258, 258),
                 BY_ORDINAL(SB259, 259), BY_ORDINAL(SB260, 260), BY_ORDINAL(SB261, 261), BY_ORDINAL(SB262, 262),
                 BY_ORDINAL(SB263, 263), BY_ORDINAL(SB264, 264), BY_ORDINAL(SB265, 265),
                 BY_ORDINAL(Construct<CMarkRecordList>, 470), BY_ORDINAL(Destroy<CMarkRecordList>, 471),
                 BY_ORDINAL(FR472, 472), BY_ORDINAL(Construct<CMarkRecord>, 480), BY_ORDINAL(Destroy<CMarkRecord>, 481),
                 BY_ORDINAL(FR482, 482),
                 BY_ORDINAL(Construct<CHistRequest>, 310), BY_ORDINAL(Destroy<CHistRequest>, 311), BY_ORDINAL(HR312, 312),
                 BY_ORDINAL(HR313, 313), BY_ORDINAL(HR314, 314), BY_ORDINAL(HR315, 315), BY_ORDINAL(HR316, 316),
                 BY_ORDINAL(HR317, 317), BY_ORDINAL(HR318, 318), BY_ORDINAL(HR319, 319),
                 BY_ORDINAL(Construct<CHistEntry>, 270), BY_ORDINAL(Destroy<CHistEntry>, 271),
                 BY_ORDINAL(Construct<CHistList>, 280), BY_ORDINAL(Destroy<CHistList>, 281), BY_ORDINAL(HL282, 282),
                 BY_ORDINAL(HL283, 283), BY_ORDINAL(HL284, 284), BY_ORDINAL(HL287, 287), BY_ORDINAL(HL288, 288),
                 BY_ORDINAL(HL568, 568), BY_ORDINAL(HL307, 307), BY_ORDINAL(HL560, 560), BY_ORDINAL(HL289, 289),
                 BY_ORDINAL(HL290, 290), BY_ORDINAL(HL291, 291), BY_ORDINAL(HL305, 305), BY_ORDINAL(HL292, 292),
                 BY_ORDINAL(HL293, 293), BY_ORDINAL(HL294, 294), BY_ORDINAL(HL569, 569), BY_ORDINAL(HL308, 308),
                 BY_ORDINAL(HL561, 561), BY_ORDINAL(HL295, 295), BY_ORDINAL(HL296, 296), BY_ORDINAL(HL297, 297),
                 BY_ORDINAL(HL306, 306), BY_ORDINAL(HL298, 298), BY_ORDINAL(HL302, 302), BY_ORDINAL(HL304, 304),
                 BY_ORDINAL(HL303, 303), BY_ORDINAL(HL309, 309), BY_ORDINAL(HL299, 299), BY_ORDINAL(HL300, 300),
                 BY_ORDINAL(HL301, 301),
                 BY_ORDINAL(Construct<CMarkNode>, 320), BY_ORDINAL(Destroy<CMarkNode>, 321), BY_ORDINAL(MN322, 322),
                 BY_ORDINAL(MN323, 323), BY_ORDINAL(MN324, 324), BY_ORDINAL(MN325, 325), BY_ORDINAL(MN326, 326),
                 BY_ORDINAL(MN327, 327), BY_ORDINAL(MN328, 328), BY_ORDINAL(MN329, 329), BY_ORDINAL(MN330, 330),
                 BY_ORDINAL(Construct<CMarkFile>, 340), BY_ORDINAL(Destroy<CMarkFile>, 341), BY_ORDINAL(MF342, 342),
                 BY_ORDINAL(MF343, 343), BY_ORDINAL(MF344, 344), BY_ORDINAL(MF345, 345), BY_ORDINAL(MF346, 346),
                 BY_ORDINAL(MF347, 347), BY_ORDINAL(MF348, 348), BY_ORDINAL(MF349, 349), BY_ORDINAL(MF350, 350))
