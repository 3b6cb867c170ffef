// The one export table of mailwire, bound by ordinal only. Members are reached through
// functions that take the object first; a constructor builds into the caller's storage.
#include <new>

#include "mailwire/argmap.h"
#include "mailwire/binhex.h"
#include "mailwire/bodyanalyzer.h"
#include "mailwire/codec.h"
#include "mailwire/dialup.h"
#include "mailwire/mailbox.h"
#include "mailwire/mailtext.h"
#include "mailwire/dataope.h"
#include "mailwire/digest.h"
#include "mailwire/inet.h"
#include "mailwire/libutil.h"
#include "mailwire/plsocket.h"
#include "mailwire/uniqueid.h"
#include "win32/exports.h"

namespace {
using MD = CMessageDigest;

// A function named O plus a number is exported under that number by the ORD macro at the end, so
// the name is part of the binary contract: renaming one changes the ordinal that callers bind to.
// The storage passed in must be large enough and aligned for the object, and must not hold a live
// one, since placement new runs no destructor on what was there.
void O8(MD* d) { new (d) MD(); }
// Ends the object but leaves its memory with the caller; freeing the storage without this call
// would skip the destructor.
void O48(MD* d) { d->~MD(); }
// Works on raw buffers: out must have room for the digest, 16 bytes for MD2 and MD5 and 20 for
// both SHA kinds, and length receives that size. An unknown kind gives -1.
int O280(MD* d, int kind, unsigned char* out, int& length, const unsigned char* data, int n) {
  return d->Digest(kind, out, length, data, n);
}
// The eight functions up to O1015 come in pairs, the first giving the digest as raw bytes and the
// second as lowercase hex: for SHA-1, 1012 gives 20 bytes and 1013 gives 40 characters.
BOOL O844(MD* d, const CString& s, CString& o) { return d->MD2(s, o); }
BOOL O845(MD* d, const CString& s, CString& o) { return d->MD2String(s, o); }
BOOL O846(MD* d, const CString& s, CString& o) { return d->MD5(s, o); }
BOOL O847(MD* d, const CString& s, CString& o) { return d->MD5String(s, o); }
BOOL O1012(MD* d, const CString& s, CString& o) { return d->SHA1(s, o); }
BOOL O1013(MD* d, const CString& s, CString& o) { return d->SHA1String(s, o); }
BOOL O1014(MD* d, const CString& s, CString& o) { return d->SHA(s, o); }
BOOL O1015(MD* d, const CString& s, CString& o) { return d->SHAString(s, o); }
// The same conversion under two call shapes: O223 writes to o and returns TRUE, O222 returns the
// text.
BOOL O223(MD* d, const CString& s, CString& o) { return d->ToHex(s, o); }
CString O222(MD* d, const CString& s) { return d->ToHexString(s); }
BOOL O848(MD* d, const CString& greeting, const CString& password, CString& o) {
  return d->DigestString(greeting, password, o);
}
// The object is left unnamed because the member is static; the parameter keeps the call shape of
// the other functions in the group.
const AFX_MSGMAP* O638(const MD*) { return MD::MessageMap(); }

// ---- CDataOpe: class, dates and times, text
using DO = CDataOpe;
using CS = const CString&;
void O6(DO* o, CWnd* parent) { new (o) DO(parent); }
void O46(DO* o) { o->~DO(); }
CRuntimeClass* O708() { return DO::GetThisClass(); }
CObject* O283() { return DO::CreateObject(); }
const AFX_MSGMAP* O636(const DO*) { return DO::MessageMap(); }
CString O767(const DO* o) { return o->GetVersion(); }

// Static member, so there is no object argument: the time is the first argument here and the
// second in O833. Which shape an ordinal has can be told only from its parameter list, and a
// caller that gets it wrong shifts all the arguments.
int O443(int gmt) { return DO::GMTToLocalTime(gmt); }
int O833(DO* o, int t) { return o->LocalTimeToGMT(t); }
int O536(DO* o, int& gmt) { return o->GetCurrentTime(gmt); }
BOOL O263(DO* o, int gmt, LPSTR buffer) { return o->FormatGMT(gmt, buffer); }
BOOL O261(DO* o, LPCSTR text, int& gmt) { return o->ParseDate(text, gmt); }
int O1064(DO* o, CString* zone) { return o->GetTimeZone(zone); }
int O747(DO* o, LPCSTR zone) { return o->ParseTimeZone(zone); }
SYSTEMTIME* O293(const std::tm* tm, SYSTEMTIME* out) { return DO::TmToSystemTime(tm, out); }
LPSTR O607(DO* o, int gmt, LPSTR buffer, int size) { return o->FormatLocalDateTime(gmt, buffer, size); }
BOOL O605(DO* o, const int* gmt, CString& d, CString& t, CString& z) { return o->FormatDateTime(gmt, d, t, z); }
BOOL O574(DO* o, LPCSTR d, LPCSTR t, LPCSTR z, int& gmt) { return o->ParseDateTime(d, t, z, gmt); }

void O875(DO* o, void* d, const void* s, int n) { o->MemMove(d, s, n); }
void O883(DO* o, void* d, const void* s, int n) { o->MemCopy(d, s, n); }
void O882(DO* o, CString& d, CS s) { o->CopyString(d, s); }
// Ordinals cannot be overloaded, so each overload has its own number: two pieces here, three in
// O880. Neither takes an object.
void O881(CString& d, CS a, CS b) { DO::JoinString(d, a, b); }
void O880(CString& d, CS a, CS b, CS c) { DO::JoinString(d, a, b, c); }
void O235(DO* o, CString& d, CS a) { o->AppendString(d, a); }
void O234(DO* o, CString& d, CS a, CS b) { o->AppendString(d, a, b); }
void O233(CString& d, CS a, CS b, CS c) { DO::AppendString(d, a, b, c); }
void O831(DO* o, CString& d, CS s, int n) { o->LeftString(d, s, n); }
void O1011(CString& d, CS s, int n) { DO::RightString(d, s, n); }
void O876(DO* o, CString& d, CS s, int f) { o->MidString(d, s, f); }
void O877(DO* o, CString& d, CS s, int f, int n) { o->MidString(d, s, f, n); }
BOOL O788(DO* o, int at, CString& d, CS t) { return o->InsertString(at, d, t); }
BOOL O873(DO* o, int& p, int& m, const char* b, int n, CS pat) { return o->SearchForward(p, m, b, n, pat); }
BOOL O874(DO* o, int& p, int& m, const char* b, int n, CS pat) { return o->SearchBackward(p, m, b, n, pat); }
BOOL O872(DO* o, int& p, int& m, const char* b, int n, CS pat, int c, int dir) {
  return o->SearchBuffer(p, m, b, n, pat, c, dir);
}
BOOL O1017(DO* o, const char*& cur, const char*& m, const char* b, int n, CS pat) {
  return o->SearchPointer(cur, m, b, n, pat);
}
BOOL O1018(int& p, int& m, CS t, CS pat) { return DO::FindString(p, m, t, pat); }
BOOL O1022(int& p, int& m, CS t, CS pat) { return DO::FindStringNoCase(p, m, t, pat); }
BOOL O1016(int& p, int& m, CS t, CS pat, int c) { return DO::FindString(p, m, t, pat, c); }
BOOL O224(int& at, CS t, CS pat) { return DO::FindFirst(at, t, pat); }
BOOL O225(int& at, CS t, CS pat) { return DO::FindLast(at, t, pat); }
// In the four replace functions t is a non-const reference, so the caller's text can change,
// whereas the searches above take it as const.
BOOL O1002(DO* o, int& p, CString& t, CS pat, CS r) { return o->ReplaceString(p, t, pat, r); }
BOOL O1003(DO* o, int& p, CString& t, CS pat, CS r) { return o->ReplaceStringNoCase(p, t, pat, r); }
BOOL O1000(DO* o, int& p, CString& t, CS pat, CS r, int c) { return o->Replace(p, t, pat, r, c); }
BOOL O1001(DO* o, int& p, CString& t, CS pat, CS r, int c) { return o->ReplaceAll(p, t, pat, r, c); }
// One call for both parts; O324 and O323 give h or b alone from the same text.
BOOL O325(DO* o, CS t, CString& h, CString& b) { return o->DivideMail(t, h, b); }
BOOL O324(DO* o, CS t, CString& h) { return o->DivideHeader(t, h); }
BOOL O323(DO* o, CS t, CString& b) { return o->DivideBody(t, b); }
void O215(DO* o, CString& d, CS s, int w) { o->FoldLines(d, s, w); }
void O310(DO* o, CString& d, CS s) { o->RemoveCrLf(d, s); }
void O308(DO* o, CString& d, CS s) { o->RemoveCr(d, s); }
void O305(DO* o, CString& d, CS s) { o->RemoveSpace(d, s); }
void O309(DO* o, CString& d, CS s) { o->UnfoldHeader(d, s); }
void O290(CString& d, CS s) { DO::NormalizeCrLf(d, s); }
void O219(CString& d, CS s) { DO::CollapseSpace(d, s); }
// Source first and destination second, the reverse of O219 just above; with two non-const strings
// a swap compiles without complaint.
void O217(DO* o, CS s, CString& d) { o->IndentContinuation(s, d); }
void O438(DO* o, CS name, CS value, CString& out) { o->GetHeaderParam(name, value, out); }
BOOL O599(DO* o, int& p, int& s, const char* b, int n, CString& out) { return o->FindDoubleByteRun(p, s, b, n, out); }
// p is passed by reference here and in O757, so the member can move it and the caller hands the
// same variable to the next call.
BOOL O604(CString& out, int& p, CS t) { return DO::ReadLine(out, p, t); }
BOOL O757(DO* o, CString& tok, int& p, CS t, CS d) { return o->NextToken(tok, p, t, d); }
// d comes before t, whereas O757 takes t before d; both are the same string type, so the compiler
// will not notice a swap.
BOOL O758(DO* o, CS d, CS t, CStringArray& a) { return o->SplitString(d, t, a); }
BOOL O863(DO* o, const CStringArray& a, CString& out) { return o->JoinComma(a, out); }
CString O248(CS n) { return DO::InsertThousandsCommas(n); }

// ---- the codec front and the plain coding functions
using CC = CCodec;
using UC = const unsigned char*;
void O5(CC* c) { new (c) CC(); }
void O45(CC* c) { c->~CC(); }
const AFX_MSGMAP* O635(const CC*) { return CC::MessageMap(); }
void O329(CC* c, CS in, CString& out) { c->EncodeBase64(in, out); }
void O298(CC* c, CS in, CString& out) { c->DecodeBase64(in, out); }
void O333(CC* c, CS in, CString& out) { c->EncodeQuotedPrintable(in, out); }
void O302(CC* c, CS in, CString& out) { c->DecodeQuotedPrintable(in, out); }
void O334(CC* c, CS in, CString& out) { c->EncodeUU(in, out); }
void O303(CC* c, CS in, CString& out) { c->DecodeUU(in, out); }
int O598(CC* c, UC b, int n) { return c->GetKanjiCode(b, n); }
// used, written and shift are plain pointers passed on as they are, with no test for null here; n
// goes with s and size with d.
void O256(CC* c, UC s, int n, int* used, unsigned char* d, int size, int* written, int code, int* shift) {
  c->ConvertBuffer(s, n, used, d, size, written, code, shift);
}
void O257(CC* c, int code, CS in, CString& out) { c->ConvertCode(code, in, out); }
void O258(CC* c, CS in, CString& out) { c->ConvertToShiftJis(in, out); }
BOOL O1066(CC* c, CS in, CString& out) { return c->ToJis(in, out); }
BOOL O819(CS s) { return CC::IsBinary(s); }
BOOL O803(CC* c, CS s) { return c->IsText(s); }

// ---- CDataOpe: paths, files, folders, disks, locked input and output
void O1078(DO* o, CS p, CString& d, CString& f, CString& n, CString& e) { o->SplitPath(p, d, f, n, e); }
// Takes the four parts in the order in which O1078 hands them out, so the output of one can go
// straight into the other.
CString O864(DO* o, CS d, CS f, CS n, CS e) { return o->MakePath(d, f, n, e); }
void O480(DO* o, CS p, CString& out) { o->GetFolder(p, out); }
void O558(DO* o, CS p, CString& out) { o->GetFileName(p, out); }
void O552(DO* o, CS p, CString& out) { o->GetExtension(p, out); }
void O545(DO* o, CS p, CString& out) { o->GetDrive(p, out); }
void O326(DO* o, CStringList& l, CS p) { o->GetParentFolders(l, p); }
CString O442(DO* o, CS p) { return o->GetFullPath(p); }
BOOL O726(DO* o, CS p, CString& out) { return o->GetShortPath(p, out); }
BOOL O746(DO* o, CString& out) { return o->GetTempFolder(out); }
// These four functions take no argument at all and return a string by value, which the caller then
// owns and must destroy.
CString O769() { return DO::GetWindowsFolder(); }
CString O734() { return DO::GetSystemFolder(); }
CString O517() { return DO::GetComputerName(); }
CString O764() { return DO::GetUserName(); }
BOOL O816(DO* o, CS p) { return o->IsFile(p); }
BOOL O807(DO* o, CS p) { return o->IsDirectory(p); }
// The size comes back as a DWORD, so 4,294,967,295 is the largest value it can express.
DWORD O566(DO* o, CS p) { return o->GetFileSize(p); }
BOOL O556(DO* o, CS p, FILETIME* t) { return o->GetFileTime(p, t); }
BOOL O553(CS p, int& a) { return DO::GetAttributes(p, a); }
BOOL O1053(CS p, int a) { return DO::SetAttributes(p, a); }
BOOL O554(CS p, WIN32_FIND_DATAA* d) { return DO::GetFindData(p, d); }
UINT O546(DO* o, CS r) { return o->GetDriveType(r); }
BOOL O541(int& b, CS r) { return DO::GetDiskCapacity(b, r); }
BOOL O542(DO* o, int& b, CS r) { return o->GetDiskFreeSpace(b, r); }
BOOL O829(DO* o, CS p, int needed, int margin) { return o->HasDiskSpace(p, needed, margin); }
BOOL O849(DO* o, CS p, int mode) { return o->CreateFolder(p, mode); }
BOOL O992(DO* o, CS p, int mode) { return o->DeleteFolder(p, mode); }
BOOL O313(DO* o, CS p) { return o->DeleteFile(p); }
// Three BOOLs follow the paths in the order fail, ready, force. They share one type, so a changed
// order compiles and silently alters the call.
BOOL O1113(DO* o, CS s, CS t, BOOL fail, BOOL ready, BOOL force) { return o->CopyFile(s, t, fail, ready, force); }
BOOL O1114(DO* o, CS s, CS t) { return o->CopyFolder(s, t); }
BOOL O888(DO* o, CS s, CS t) { return o->MoveFile(s, t); }
BOOL O417(DO* o, CStringArray& a, CS p) { return o->ListFolder(a, p); }
BOOL O412(DO* o, CStringArray& a, CS p) { return o->ListFolderTree(a, p); }
BOOL O840(DO* o, CStringArray& a, CS p) { return o->AddFolderTree(a, p); }
BOOL O418(DO* o, CStringArray& a, CS p) { return o->ListFileTree(a, p); }
BOOL O419(DO* o, CStringArray& a, CS p) { return o->AddFileTree(a, p); }
BOOL O609(DO* o, CS p, CString& out) { return o->FindFirstFile(p, out); }
BOOL O1020(DO* o, CString& out, CS n) { return o->SearchPath(out, n); }
BOOL O1021(DO* o, CString& out, CS p, const CStringArray& f) { return o->SearchFile(out, p, f); }
BOOL O866(DO* o, CS f, CS p, CS e, CString& out) { return o->MakeTempName(f, p, e, out); }
BOOL O867(DO* o, CS p, CS e, CString& out) { return o->MakeTempFileName(p, e, out); }
CString O857(DO* o, CS p) { return o->GetMutexName(p); }
// m and l are references to pointers, filled for the caller, who keeps both and hands them to
// O1080 to give the name up.
BOOL O1084(DO* o, CS p, CMutex*& m, CSingleLock*& l) { return o->LockName(p, m, l); }
BOOL O1080(DO* o, CMutex* m, CSingleLock* l) { return o->UnlockName(m, l); }
// O1100 takes the same three arguments: file, offset and length. Use the same values for both, so
// that the range unlocked is the range locked.
BOOL O835(DO* o, CFile* f, DWORD off, DWORD n) { return o->LockRange(f, off, n); }
BOOL O1100(DO* o, CFile* f, DWORD off, DWORD n) { return o->UnlockRange(f, off, n); }
BOOL O939(DO* o, CS p, CString& d) { return o->ReadFile(p, d); }
BOOL O944(DO* o, CS p, CStringArray& l) { return o->ReadLines(p, l); }
BOOL O1109(DO* o, CS p, CS d) { return o->WriteFile(p, d); }
BOOL O1111(DO* o, CS p, const CStringArray& l) { return o->WriteLines(p, l); }
BOOL O236(DO* o, CS p, CS d) { return o->AppendFile(p, d); }
BOOL O237(DO* o, int mode, CS p, CS d) { return o->AppendFile(mode, p, d); }
BOOL O820(CException* e) { return CInetException::IsTolerableOther(e); }

// ---- CArgumentMap
using AM = CArgumentMap;
using POS = POSITION;
// O2 and O1 build on raw storage, while O68 assigns to a map that is already built. Using O1 on a
// live map would skip its destructor, and O68 on raw storage would work on a map that does not
// exist.
void O2(AM* m) { new (m) AM(); }
void O1(AM* m, const AM& o) { new (m) AM(o); }
void O42(AM* m) { m->~AM(); }
AM& O68(AM* m, const AM& o) { return *m = o; }
void O964(AM* m) { m->RemoveAll(); }
POS O206(AM* m, CS k, int t, CS r) { return m->AddRaw(k, t, r); }
// The typed adders differ in the value's type, and that type decides the ordinal to call: an int
// goes to 187, a double to 188 and a pointer to 189. O206 instead takes t and r as given.
POS O186(AM* m, CS k, CS v) { return m->AddString(k, v); }
POS O187(AM* m, CS k, int v) { return m->AddInt(k, v); }
POS O188(AM* m, CS k, double v) { return m->AddDouble(k, v); }
POS O189(AM* m, CS k, const void* v) { return m->AddPointer(k, v); }
POS O396(const AM* m, CS k) { return m->Find(k); }
CString O424(const AM* m, CS k) { return m->GetValue(k); }
BOOL O425(const AM* m, CS k, int& t, CString& r) { return m->GetTyped(k, t, r); }
BOOL O426(const AM* m, CS k, int& v) { return m->GetInt(k, v); }
// Calls GetInt like O426, but the void*& argument picks the pointer overload. Changing the
// parameter type here would change the member called without any other sign.
BOOL O428(const AM* m, CS k, void*& p) { return m->GetInt(k, p); }
BOOL O427(const AM* m, CS k, double& v) { return m->GetDouble(k, v); }
BOOL O429(const AM* m, CS k, CString& v) { return m->GetString(k, v); }
// Starts a walk: O580 gives the first position, and O660 or O659 take it by reference and move it
// on. O451 and O450 take a copy, so they read without moving.
POS O580(const AM* m) { return m->GetHeadPosition(); }
ArgumentEntry* O451(const AM* m, POS p) { return m->GetAt(p); }
BOOL O450(const AM* m, POS p, CString& k, int& t, CString& r) { return m->GetAt(p, k, t, r); }
ArgumentEntry* O660(const AM* m, POS& p) { return m->GetNext(p); }
BOOL O659(const AM* m, POS& p, CString& k, int& t, CString& r) { return m->GetNext(p, k, t, r); }
BOOL O979(AM* m, CS k) { return m->RemoveKey(k); }
BOOL O980(AM* m, POS p) { return m->RemoveAt(p); }
BOOL O1034(AM* m, POS p, CS k, int t, CS r) { return m->SetAt(p, k, t, r); }
BOOL O1035(AM* m, POS p, ArgumentEntry* e) { return m->SetAt(p, e); }
CString O851(AM*, CS t) { return AM::MakeLower(t); }
const AFX_MSGMAP* O632(const AM*) { return AM::MessageMap(); }

// ---- CFileStamp and the accessors every exported class shares
using FS = CFileStamp;
// O9 and O11 call the same constructor, so two ordinals build a copy from a pointer. O10 starts
// from a path instead, and O265 copies into a stamp that already exists.
void O10(FS* f, CS path) { new (f) FS(path); }
void O9(FS* f, const FS* o) { new (f) FS(o); }
void O11(FS* f, const FS* o) { new (f) FS(o); }
void O49(FS* f) { f->~FS(); }
FS& O69(FS* f, const FS& o) { return *f = o; }
void O966(FS* f) { f->Clear(); }
void O265(FS* f, const FS* o) { f->CopyFrom(o); }
// Also exported as ordinal 559 through PLAIN, so a change here shows under both numbers.
CString O504(const FS* f) { return f->GetPath(); }
void O1055(FS* f, CS p) { f->SetPath(p); }
void O567(const FS* f, CFileStatus& s) { f->GetStatus(s); }
BOOL O678(FS* f) { return f->Refresh(); }
BOOL O1060(FS* f) { return f->Touch(); }
BOOL O1106(FS* f) { return f->IsUnchanged(); }
// Works from a path alone and needs no stamp. O1054 also works from a path but keeps an unused
// object in front, so the two are not called alike.
BOOL O555(CS p, CFileStatus& s) { return FS::GetFileStatus(p, s); }
BOOL O1054(FS*, CS p, const CFileStatus& s) { return FS::SetFileStatus(p, s); }
const AFX_MSGMAP* O639(const FS*) { return FS::MessageMap(); }
// One function serves all the message-map ordinals from 1120 to 1141. The pointer is not read, so
// it does not matter which class the caller's object has.
const AFX_MSGMAP* BaseMessageMap(const CWnd*) { return FS::BaseMessageMap(); }
CRuntimeClass* BaseRuntimeClass(const CWnd*) { return CWnd::GetThisClass(); }

// ---- CPLSocket
using PS = CPLSocket;
void O12(PS* s, int owner) { new (s) PS(owner); }
void O50(PS* s) { s->~PS(); }
CObject* O284() { return PS::CreateObject(); }
CRuntimeClass* O709(const PS* s) { return s->GetRuntimeClass(); }
void O245(PS* s) { s->ResetState(); }
BOOL O391(PS* s) { return s->ExecStartup(); }
BOOL O350(PS* s) { return s->ExecCleanup(); }
BOOL O373(PS* s) { return s->ExecCreate(); }
BOOL O355(PS* s) { return s->ExecClose(); }
BOOL O358(PS* s, CS h, int p) { return s->ExecConnect(h, p); }
BOOL O251(PS* s, LPCSTR h, int p) { return s->ConnectTo(h, p); }
BOOL O345(PS* s, int on) { return s->ExecSetNonBlocking(on); }
int O384(PS* s, CS d) { return s->ExecSend(d); }
int O379(PS* s, CString& into) { return s->ExecReceive(into); }
// After the strings come four ints in the order sp, st, rp, rt. Being of one type they can be
// swapped unnoticed, so keep the order exactly.
BOOL O387(PS* s, CS q, CString& r, int sp, int st, int rp, int rt) { return s->ExecSendReceive(q, r, sp, st, rp, rt); }
BOOL O371(PS* s, int m) { return s->SetReceiveMode(m); }
BOOL O341(PS* s, CS h, int p, CS q, CString& r) { return s->ExecTransaction(h, p, q, r); }
BOOL O366(PS* s, CS n, CString& a) { return s->ResolveHostText(n, a); }
// Static and numeric: the address comes back in a DWORD, while O366 and O364 need the socket and
// give text.
BOOL O365(CS n, DWORD& a) { return PS::ResolveHostAddress(n, a); }
BOOL O364(PS* s, CS n, CString& a) { return s->ExecResolveText(n, a); }
// The caller's value comes first and the function second. INT_PTR is wide enough for a pointer, so
// u can carry an object; O937 and O936 read the two back.
BOOL O337(PS* s, INT_PTR u, ProgressCallBack p) { return s->EntryCallBack(u, p); }
INT_PTR O937(const PS* s) { return s->GetCallBackParam(); }
ProgressCallBack O936(const PS* s) { return s->GetCallBackProc(); }
int O1062(PS* s, int n) { return s->SetReceivedBytes(n); }
// Cancelling and forced cancelling are two separate sets of the same four calls: exec, set, clear
// and query. The first set is 347, 388, 351 and 363, the second 376, 389, 354 and 367; clearing
// one goes through a different member from clearing the other.
BOOL O347(PS* s) { return s->ExecCancel(); }
BOOL O388(PS* s) { return s->SetCancel(); }
BOOL O351(PS* s) { return s->ExecClearCancel(); }
BOOL O376(PS* s) { return s->ExecForceCancel(); }
BOOL O389(PS* s) { return s->SetForceCancel(); }
BOOL O354(PS* s) { return s->ExecClearForceCancel(); }
int O363(const PS* s) { return s->IsCanceled(); }
int O367(const PS* s) { return s->IsForceCanceled(); }
int O600(const PS* s) { return s->GetLastError(); }
CString O601(const PS* s) { return s->GetLastErrorText(); }
int O239(PS* s, int code, const CString* text) { return s->SetErrorCode(code, text); }
int O1056(PS* s) { return s->TakeSocketError(); }
int O946(PS* s) { return s->RestoreLastError(); }
BOOL O549(PS* s, int code, CString& text) { return s->GetErrorMessage(code, text); }
time_t O1093(PS* s) { return s->StartTimer(); }
time_t O1092(PS* s) { return s->StopTimer(); }
int O1089(const PS* s) { return s->GetElapsedTime(); }
CString O1090(const PS* s) { return s->GetElapsedText(); }
CString O1091(const PS* s) { return s->GetRunningText(); }
void O891(PS* s, int e) { s->OnConnect(e); }
void O893(PS* s, int e) { s->OnSend(e); }
void O892(PS* s, int e) { s->OnReceive(e); }
void O890(PS* s, int e) { s->OnClose(e); }
BOOL O1230() { return InetCallbackModeOn(); }
BOOL O1229() { return InetCallbackModeOff(); }

// ---- BinHex and the body analyzer
using BH = CBinHexFile;
using BA = CBodyAnalyzer;
// Ignores the codec pointer and calls the same routine that is exported bare as 1202. The two
// ordinals differ by that leading argument, so they are not interchangeable.
BOOL O299(CC*, CS t, CString& n, CString& d, CString& r) { return BinHexDecode(t, n, d, r); }
BOOL O330(CS p, CS d, CS r, CString& out) { return BinHexEncode(p, d, r, out); }
void O3(BH* b) { new (b) BH(); }
void O43(BH* b) { b->~BH(); }
void O965(BH* b) { b->Clear(); }
BOOL O295(BH* b, CS t) { return b->Decode(t); }
CString O489(const BH* b) { return b->GetText(); }
CString O557(const BH* b) { return b->GetFileName(); }
int O727(const BH* b) { return b->GetCount(); }
CString O452(const BH* b, int i) { return b->GetAt(i); }
const AFX_MSGMAP* O633(const BH*) { return BH::MessageMap(); }
void O4(BA* a) { new (a) BA(); }
void O44(BA* a) { a->~BA(); }
BOOL O230(BA* a, CTreeList& t, CObList& g, CObList& m, CObList& at, CPtrArray& n, int& c) {
  return a->Analyze(t, g, m, at, n, c);
}
void O997(BA*, CObList& g) { BA::ClearGroups(g); }
// The const marks show the flow of data: O231 fills g, O232 reads g and fills m and at, and O294
// reads m and fills its own n. A caller doing the steps alone follows that order.
BOOL O231(BA* a, CTreeItem* top, const CObArray& n, CObList& g) { return a->BuildGroups(top, n, g); }
BOOL O232(BA* a, CTreeItem* top, const CObList& g, CObList& m, CObList& at) { return a->ClassifyGroups(top, g, m, at); }
BOOL O294(BA* a, const CObList& m, CPtrArray& n) { return a->ChooseMainGroup(m, n); }
int O469(BA* a, const CObList& at) { return a->CountAttachments(at); }
CNodePart* O252(const CTreeItem* n) { return BA::GetNodeInfo(n); }
int O804(BA*, const CTreeItem* top, const CTreeItem*, const CTreeItem* n) { return BA::IsUnder(top, n); }
// Judges a whole group by its first part: with three parts only the head is looked up, and an
// empty group passes null. The unnamed third argument is ignored but keeps its place, so g stays
// fourth.
int O805(BA*, const CTreeItem* top, const CTreeItem*, const CPartPtrList* g) {
  return BA::IsUnder(top, g->m_list.IsEmpty() ? nullptr : static_cast<const CTreeItem*>(g->m_list.GetHead()));
}
void O1077(BA*, CObList& g) { BA::SortGroups(g); }
BOOL O372(CTreeItem* c, CPtrList& p, CObList& g) { return BA::FlushSingles(c, p, g); }
BOOL O342(BA* a, CTreeItem* c, CPtrList& p, CObList& g) { return a->FlushAlternatives(c, p, g); }
BOOL O382(BA* a, CTreeItem* c, CPtrList& p, CObList& g) { return a->MergeRelated(c, p, g); }
BOOL O390(CTreeItem* n, CPtrList& p) { return BA::AddPending(n, p); }

// ---- CMailBox and CMailIndex
using MB = CMailBox;
using MI = CMailIndex;
using RF = CLockedRandomFile;
using PO = POSITION;
void O13(MB* b, int owner) { new (b) MB(owner); }
void O51(MB* b) { b->~MB(); }
const AFX_MSGMAP* O640() { return MB::MessageMap(); }
void O336(MB* b, CS i, CS d) { b->InitMailBox(i, d); }
void O783(MB* b, CS i, CS d) { b->ReInitMailBox(i, d); }
void O1088(MB* b) { b->TermMailBox(); }
CString O597(const MB* b) { return b->GetIndexFileName(); }
CString O538(const MB* b) { return b->GetDataFileName(); }
BOOL O945(MB* b) { return b->ReadMailBox(); }
BOOL O1112(MB* b) { return b->WriteMailBox(); }
BOOL O940(MB* b) { return b->ReadIndex(); }
BOOL O1110(MB* b) { return b->WriteIndex(); }
BOOL O1031(MB* b, CArchive& ar) { return b->SerializeIndex(ar); }
BOOL O768(MB* b, CString& v) { return b->GetVersion(v); }
BOOL O243(MB* b) { return b->CheckVersion(); }
// One reader and one upgrader for each of three index formats: 941 goes with 1103, 942 with 1104
// and 943 with 1105.
BOOL O941(MB* b) { return b->ReadIndexV0001(); }
BOOL O942(MB* b) { return b->ReadIndexV010(); }
BOOL O943(MB* b) { return b->ReadIndexV020(); }
BOOL O1103(MB* b) { return b->UpgradeV0001(); }
BOOL O1104(MB* b) { return b->UpgradeV010(); }
BOOL O1105(MB* b) { return b->UpgradeV020(); }
int O1058(MB* b, int m) { return b->SetModified(m); }
CString O858(MB* b, CS path) { return b->GetMutexName(path); }
int O530(const MB* b) { return b->GetCount(); }
BOOL O809(const MB* b) { return b->IsEmpty(); }
// A walk starts from a position taken here or, from the other end, in O739; the Next and Prev
// functions then move it.
PO O581(const MB* b) { return b->GetHeadPosition(); }
PO O739(const MB* b) { return b->GetTailPosition(); }
MI* O576(const MB* b) { return b->GetHead(); }
MI* O735(const MB* b) { return b->GetTail(); }
// From here on many functions come in twos, one taking a position and one an int; the parameter
// type chooses the overload, so the two ordinals must not be mixed up.
MI* O460(const MB* b, PO p) { return b->GetAtIndex(p); }
MI* O459(const MB* b, int n) { return b->GetAtIndex(n); }
BOOL O457(const MB* b, PO p, MI*& r) { return b->GetAt(p, r); }
BOOL O454(const MB* b, int n, MI*& r) { return b->GetAt(n, r); }
BOOL O456(MB* b, PO p, CString& t) { return b->GetAtData(p, t); }
BOOL O453(MB* b, int n, CString& t) { return b->GetAtData(n, t); }
BOOL O458(MB* b, PO p, MI*& r, CString& t) { return b->GetAt(p, r, t); }
BOOL O455(MB* b, int n, MI*& r, CString& t) { return b->GetAt(n, r, t); }
// p is a reference and moves with each call, in contrast to the GetAt functions, which leave the
// caller's position alone.
BOOL O662(const MB* b, PO& p, MI*& r) { return b->GetNext(p, r); }
BOOL O684(const MB* b, PO& p, MI*& r) { return b->GetPrev(p, r); }
BOOL O661(MB* b, PO& p, CString& t) { return b->GetNextData(p, t); }
BOOL O683(MB* b, PO& p, CString& t) { return b->GetPrevData(p, t); }
BOOL O663(MB* b, PO& p, MI*& r, CString& t) { return b->GetNext(p, r, t); }
BOOL O685(MB* b, PO& p, MI*& r, CString& t) { return b->GetPrev(p, r, t); }
MI* O664(const MB* b, PO& p) { return b->GetNextIndex(p); }
// Goes from number to position; O423 goes the other way. Both have a second ordinal, 254 and 253.
PO O398(const MB* b, int n) { return b->FindIndex(n); }
int O423(const MB* b, PO p) { return b->GetNumber(p); }
PO O397(const MB* b, CS id) { return b->FindMessageID(id); }
int O422(const MB* b, CS id) { return b->GetNumberOfMessageID(id); }
PO O420(const MB* b, int n) { return b->FindIndexAt(n); }
int O853(MB* b) { return b->NewNumber(); }
BOOL O1099(const MB* b, CUIntArray& a) { return b->UniqueCheck(a); }
// Four ways to add a message from its text: O190, O197 for the head, O789 after p and O797 before
// p. Each returns a position. O190 is also exported as 207.
PO O190(MB* b, CS t, int m, int* f) { return b->Add(t, m, f); }
PO O197(MB* b, CS t, int m, int* f) { return b->AddHead(t, m, f); }
PO O789(MB* b, PO p, CS t, int m, int* f) { return b->InsertAfter(p, t, m, f); }
PO O797(MB* b, PO p, CS t, int m, int* f) { return b->InsertBefore(p, t, m, f); }
// Like O190 but with a data file passed in as d ahead of the text, so one open file can serve
// several calls. Also exported as 196.
PO O191(MB* b, RF* d, CS t, int m, int* f) { return b->Add(d, t, m, f); }
PO O213(MB* b, MI* r) { return b->AddTail(r); }
PO O203(MB* b, MI* r) { return b->AddHead(r); }
PO O793(MB* b, PO p, MI* r) { return b->InsertAfter(p, r); }
PO O801(MB* b, PO p, MI* r) { return b->InsertBefore(p, r); }
// o and l are filled here and are the first two arguments O850 asks for, so a caller can append
// the text and then build its record from the result.
BOOL O855(MB* b, RF* d, CS t, int& o, int& l) { return b->AppendData(d, t, o, l); }
MI* O856(MB* b, RF* d, CS t, CMailText& m, int mode, int* f) { return b->CreateIndex(d, t, m, mode, f); }
MI* O850(MB* b, int o, int l, CS t, CMailText& m, int mode, int* f) { return b->BuildIndex(o, l, t, m, mode, f); }
BOOL O346(int mode, int* f, CS t, CMailText& m) { return MB::ParseForIndex(mode, f, t, m); }
BOOL O879(MB* b, PO p, CMailText& m) { return b->ModifyIndex(p, m); }
BOOL O878(MB* b, int n, CMailText& m) { return b->ModifyIndex(n, m); }
// Passes 21 values and then the record r. Neighbours often share a type, such as the seven ints
// from ad to b2, so a value one place off compiles and lands in the wrong field. The order matches
// O1033 and the constructor in O15; change all three together.
void O1032(MB* b, int n, CS id, int ad, int a1, int a2, int pr, int rc, int b1, int b2, CS re, CS se, CS to, CS tr,
           CS su, int st, int at, CS t1, CS t2, CS t3, int of, int le, MI* r) {
  b->SetAll(n, id, ad, a1, a2, pr, rc, b1, b2, re, se, to, tr, su, st, at, t1, t2, t3, of, le, r);
}
// The reverse of O1032, but static: there is no mailbox argument and the record comes first
// instead of last.
void O1033(const MI* r, int& n, CString& id, int& ad, int& a1, int& a2, int& pr, int& rc, int& b1, int& b2,
           CString& re, CString& se, CString& to, CString& tr, CString& su, int& st, int& at, CString& t1,
           CString& t2, CString& t3, int& of, int& le) {
  MB::GetAll(r, n, id, ad, a1, a2, pr, rc, b1, b2, re, se, to, tr, su, st, at, t1, t2, t3, of, le);
}
BOOL O982(MB* b, PO p) { return b->RemoveAt(p); }
BOOL O981(MB* b, int n) { return b->RemoveAt(n); }
PO O1101(MB* b, int n) { return b->Unremove(n); }
void O967(MB* b) { b->RemoveAll(); }
// The file opened here is the d that the functions with an RF* take. The caller gives it back to
// O247, which needs only the file and is also exported as 246.
RF* O898(MB* b) { return b->OpenData(); }
RF* O900(MB* b, CS path) { return b->OpenData(path); }
BOOL O247(RF* f) { return MB::CloseData(f); }
void O14(MI* r, const MI& o) { new (r) MI(o); }
void O15(MI* r, int n, CS id, int ad, int a1, int a2, int pr, int rc, int b1, int b2, CS re, CS se, CS to, CS tr,
         CS su, int st, int at, CS t1, CS t2, CS t3, int of, int le) {
  new (r) MI(n, id, ad, a1, a2, pr, rc, b1, b2, re, se, to, tr, su, st, at, t1, t2, t3, of, le);
}
void O16(MI* r) { new (r) MI(); }
void O52(MI* r) { r->~MI(); }
int O271(MI* r, const MI& o) { return r->Copy(o); }
void O968(MI* r) { r->RemoveAll(); }
void O1029(MI* r, CArchive& ar) { r->Serialize(ar); }
// maintenance
PO O269(MB* b, PO p, MB* o) { return b->CopyTo(p, o); }
// Eight functions cover copy or move, by position or by number, with or without an open data file
// d. The target mailbox o comes last throughout: O886 moves by position using d, O266 copies by
// number without it.
PO O266(MB* b, int n, MB* o) { return b->CopyTo(n, o); }
PO O268(MB* b, RF* d, PO p, MB* o) { return b->CopyTo(d, p, o); }
PO O267(MB* b, RF* d, int n, MB* o) { return b->CopyTo(d, n, o); }
PO O887(MB* b, PO p, MB* o) { return b->MoveTo(p, o); }
PO O884(MB* b, int n, MB* o) { return b->MoveTo(n, o); }
PO O886(MB* b, RF* d, PO p, MB* o) { return b->MoveTo(d, p, o); }
PO O885(MB* b, RF* d, int n, MB* o) { return b->MoveTo(d, n, o); }
BOOL O250(MB* b) { return b->Compact(); }
BOOL O806(MB* b) { return b->IsConsistent(); }
BOOL O808(MB* b) { return b->IsDirty(); }
BOOL O279(MB* b, CS i, CS d) { return b->CopyMailBox(i, d); }
BOOL O889(MB* b, CS i, CS d) { return b->MoveMailBox(i, d); }
BOOL O314(MB* b) { return b->DeleteMailBox(); }
BOOL O327(MB* b) { return b->ClearMailBox(); }
BOOL O311(CS path, CS server, CS user) { return MB::ClearUniqueID(path, server, user); }

// ---- CMailUniqueID
void O21(CMailUniqueID* u, CWnd* owner, CS path, CS server, CS user) { new (u) CMailUniqueID(owner, path, server, user); }
void O54(CMailUniqueID* u) { u->~CMailUniqueID(); }
BOOL O963(CMailUniqueID* u) { return u->RemoveAccount(); }
void O244(MB* b, LONGLONG& u, LONGLONG& s) { b->GetSize(u, s); }
void O1079(MB* b, LONGLONG& u, LONGLONG& s, LONGLONG& f) { b->GetStatistics(u, s, f); }
// The size is 64 bits wide, so more than 2 GB can be asked for, which the int arguments of O829
// cannot express.
BOOL O830(MB* b, CS path, LONGLONG bytes) { return b->HasDiskSpace(path, bytes); }
BOOL O960(MB* b, INT_PTR user, ProgressCallBack cb) { return b->Rebuild(user, cb); }
int O961(MB* b, LPCSTR s, int n, int t, CArgumentMap& a, CArgumentMap& r) { return b->Notify(s, n, t, a, r); }
// Same split as on the socket: cancelling and forced cancelling each have their own clear call.
void O957(MB* b) { b->Cancel(); }
void O962(MB* b) { b->ForceCancel(); }
void O958(MB* b) { b->ClearCancel(); }
void O959(MB* b) { b->ClearForceCancel(); }

// ---- CDialUpTerminal
using DU = CDialUpTerminal;
// Uses the one-argument constructor and so the built-in library name. The load is tried at once,
// but nothing here tells whether it worked; O832 returns 1 if the library is loaded or can now be
// loaded.
void O7(DU* d, CWnd* owner) { new (d) DU(owner); }
void O47(DU* d) { d->~DU(); }
BOOL O832(DU* d) { return d->LoadDialUp(); }
// After this the line functions return kNotLoaded until O832 succeeds again, while O321 and O320
// return 0.
BOOL O440(DU* d) { return d->FreeDialUp(); }
int O817(const DU* d) { return d->IsLoading(); }
// u, p and e are both input and output. Once the library is loaded, all three are rewritten by the
// call, also when it fails.
int O837(DU* d, CString& u, CString& p, CString& e, int m) { return d->Login(u, p, e, m); }
int O836(DU* d, CString& u, CString& p, CString& e, int m, int w) { return d->Login2(u, p, e, m, w); }
int O838(DU* d) { return d->Logout(); }
int O548(DU* d, CString& e) { return d->GetEntryName(e); }
int O802(DU* d, CS e) { return d->IsActiveEntryName(e); }
int O839(DU* d, CS e) { return d->LogoutEntryName(e); }
int O547(DU* d, CUIntArray& s, CStringArray& n) { return d->GetEntryAll(s, n); }
int O688(DU* d, int c, CString& t, int& b) { return d->GetRASError(c, t, b); }
int O539(DU* d, CS e, CString& u, CString& p, int& k) { return d->GetDefaultUser(e, u, p, k); }
int O1052(DU* d, CS e, CS u, CS p, int m) { return d->SetDefaultUser(e, u, p, m); }
// Answers 1 when a connection is up or dialling worked and 0 otherwise, the opposite of O837,
// where 0 means success.
int O321(DU* d, CS u, CS p) { return d->AutoConnect(u, p); }
int O320(DU* d) { return d->ConfirmDisconnect(); }
// Needs neither an object nor the loaded dial-up library, because it opens a library of its own.
BOOL O322() { return DU::DisplayAccessPoint(); }
const AFX_MSGMAP* O637(const DU*) { return DU::MessageMap(); }

// ---- CDataOpe: dialogs and programs
BOOL O1024(CString& f, HWND owner) { return DO::BrowseFolder(f, owner); }
// Returns 1 after OK and 0 otherwise. f and i go in as the starting folder and filter and come out
// as the chosen ones, so keep them between calls. 1025 is the form for several files, though its
// number is the lower one.
int O1026(DO* o, CString& p, CS t, CString& f, CS fi, int& i) { return o->OpenFileDialog(p, t, f, fi, i); }
int O1025(DO* o, CStringArray& p, CS t, CString& f, CS fi, int& i) { return o->OpenFilesDialog(p, t, f, fi, i); }
// For a caller that runs its own CFileDialog: it takes the paths out of d after the dialog has
// closed with OK.
BOOL O904(DO* o, CWnd* d, CString& f, CStringArray& p) { return o->GetDialogFiles(d, f, p); }
BOOL O416(DO* o, CString& p, CS d) { return o->FindExecutable(p, d); }
// Returns 1 once the program has started, without waiting for its end; a failure shows a message
// box before 0 comes back.
BOOL O392(DO* o, CS p, CS a) { return o->ExecProgram(p, a); }
BOOL O393(DO* o, CS d) { return o->ExecDocument(d); }
// Needs an object although O307 does not. ms is a time limit, while O307's n is a number of tries.
void O306(DO* o, int ms) { o->WaitWithMessages(ms); }
void O307(int n) { DO::PumpMessages(n); }
void O449(DO* o, CDWordArray& h, CStringArray& t, CStringArray& c) { o->GetTopWindows(h, t, c); }
int O903(int a, int b, int c) { return DO::NoOperation(a, b, c); }

// For a function whose name does not match the number: free functions, and second ordinals for a
// function that already has one. The null first field leaves the row without a name, so it can be
// bound by number alone.
#define PLAIN(f, n) {nullptr, n, PEL_EXPORT_FN(f)}
// ORD(48) becomes {nullptr, 48, PEL_EXPORT_FN(O48)}: one number supplies both ordinal and
// function, so they cannot drift apart. A number without a matching O function fails to compile.
#define ORD(n) {nullptr, n, PEL_EXPORT_FN(O##n)}
}  // namespace

// A function above is exported only through its row here, so a new one needs both. The numbers
// need not be in order, but one number must not stand for two functions. Several rows may share a
// function: DecodedSize serves 1193 to 1195 and NullEntry serves 821 and 1192. An ordinal is a
// fixed promise to callers: change what a number points to, or its arguments, and a caller bound
// to it still loads but calls something else.
PEL_EXPORT_TABLE(ORD(8), ORD(48), ORD(280), ORD(844), ORD(845), ORD(846), ORD(847), ORD(1012), ORD(1013),
                 ORD(1014), ORD(1015), ORD(223), ORD(222), ORD(848), ORD(638),
                 // CDataOpe
                 ORD(6), ORD(46), ORD(708), ORD(283), ORD(636), ORD(767), ORD(443), ORD(833), ORD(536), ORD(263),
                 ORD(261), ORD(1064), ORD(747), ORD(293), ORD(607), ORD(605), ORD(574), ORD(875), ORD(883),
                 ORD(882), ORD(881), ORD(880), ORD(235), ORD(234), ORD(233), ORD(831), ORD(1011), ORD(876),
                 ORD(877), ORD(788), ORD(873), ORD(874), ORD(872), ORD(1017), ORD(1018), ORD(1022), ORD(1016),
                 ORD(224), ORD(225), ORD(1002), ORD(1003), ORD(1000), ORD(1001), ORD(325), ORD(324), ORD(323),
                 ORD(215), ORD(310), ORD(308), ORD(305), ORD(309), ORD(290), ORD(219), ORD(217), ORD(438),
                 ORD(599), ORD(604), ORD(757), ORD(758), ORD(863), ORD(248),
                 // CCodec and the plain functions
                 ORD(5), ORD(45), ORD(635), ORD(329), ORD(298), ORD(333), ORD(302), ORD(334), ORD(303), ORD(598),
                 ORD(256), ORD(257), ORD(258), ORD(1066), ORD(819), ORD(803), PLAIN(Base64EncodedSize, 1196),
                 PLAIN(Base64EncodeBuffer, 1205), PLAIN(Base64DecodeBuffer, 1201),
                 PLAIN(QuotedPrintableEncodedSize, 1197), PLAIN(QuotedPrintableEncodeBuffer, 1207),
                 PLAIN(QuotedPrintableDecodeBuffer, 1203), PLAIN(UUEncodedSize, 1198), PLAIN(UUEncodeLine, 1208),
                 PLAIN(UUDecodeLine, 1204), PLAIN(DecodedSize, 1193), PLAIN(DecodedSize, 1194),
                 PLAIN(DecodedSize, 1195), PLAIN(NullEntry, 1192), PLAIN(DetectKanjiCode, 1209),
                 PLAIN(ConvertToSjis, 1200), PLAIN(ConvertToSjisLE, 1199), PLAIN(SjisToJis, 1210),
                 // CDataOpe's files and folders, and the exception verdict
                 ORD(1078), ORD(864), ORD(480), ORD(558), ORD(552), ORD(545), ORD(326), ORD(442), ORD(726),
                 ORD(746), ORD(769), ORD(734), ORD(517), ORD(764), ORD(816), ORD(807), ORD(566), ORD(556),
                 ORD(553), ORD(1053), ORD(554), ORD(546), ORD(541), ORD(542), ORD(829), ORD(849), ORD(992),
                 ORD(313), ORD(1113), ORD(1114), ORD(888), ORD(417), ORD(412), ORD(840), ORD(418), ORD(419),
                 ORD(609), ORD(1020), ORD(1021), ORD(866), ORD(867), ORD(857), ORD(1084), ORD(1080), ORD(835),
                 ORD(1100), ORD(939), ORD(944), ORD(1109), ORD(1111), ORD(236), ORD(237), ORD(820),
                 // CArgumentMap
                 ORD(2), ORD(1), ORD(42), ORD(68), ORD(964), ORD(206), ORD(186), ORD(187), ORD(188), ORD(189),
                 ORD(396), ORD(424), ORD(425), ORD(426), ORD(428), ORD(427), ORD(429), ORD(580), ORD(451), ORD(450),
                 ORD(660), ORD(659), ORD(979), ORD(980), ORD(1034), ORD(1035), ORD(851), ORD(632),
                 // CFileStamp and the shared base accessors
                 ORD(10), ORD(9), ORD(11), ORD(49), ORD(69), ORD(966), ORD(265), ORD(504), PLAIN(O504, 559),
                 ORD(1055), ORD(567), ORD(678), ORD(1060), ORD(1106), ORD(555), ORD(1054), ORD(639),
                 PLAIN(BaseMessageMap, 1120), PLAIN(BaseMessageMap, 1121), PLAIN(BaseMessageMap, 1122),
                 PLAIN(BaseMessageMap, 1123), PLAIN(BaseMessageMap, 1124), PLAIN(BaseMessageMap, 1125),
                 PLAIN(BaseMessageMap, 1126), PLAIN(BaseMessageMap, 1127), PLAIN(BaseMessageMap, 1128),
                 PLAIN(BaseMessageMap, 1129), PLAIN(BaseMessageMap, 1130), PLAIN(BaseMessageMap, 1131),
                 PLAIN(BaseMessageMap, 1132), PLAIN(BaseMessageMap, 1133), PLAIN(BaseMessageMap, 1134),
                 PLAIN(BaseMessageMap, 1135), PLAIN(BaseMessageMap, 1136), PLAIN(BaseMessageMap, 1137),
                 PLAIN(BaseMessageMap, 1138), PLAIN(BaseMessageMap, 1139), PLAIN(BaseMessageMap, 1140),
                 PLAIN(BaseMessageMap, 1141), PLAIN(BaseRuntimeClass, 1115), PLAIN(BaseRuntimeClass, 1117),
                 // CPLSocket and the callback mode
                 ORD(12), ORD(50), ORD(284), ORD(709), ORD(245), ORD(391), ORD(350), ORD(373), ORD(355), ORD(358),
                 ORD(251), ORD(345), ORD(384), ORD(379), ORD(387), ORD(371), ORD(341), ORD(366), ORD(365), ORD(364),
                 ORD(337), ORD(937), ORD(936), ORD(1062), ORD(347), ORD(388), ORD(351), ORD(376), ORD(389), ORD(354),
                 ORD(363), ORD(367), ORD(600), ORD(601), ORD(239), ORD(1056), ORD(946), ORD(549), ORD(1093),
                 ORD(1092), ORD(1089), ORD(1090), ORD(1091), ORD(891), ORD(893), ORD(892), ORD(890), ORD(1230),
                 ORD(1229),
                 // BinHex and the body analyzer
                 PLAIN(BinHexDecode, 1202), PLAIN(BinHexEncode, 1206), ORD(299), ORD(330), ORD(3), ORD(43), ORD(965),
                 ORD(295), ORD(489), ORD(557), ORD(727), ORD(452), ORD(633), ORD(4), ORD(44), ORD(230), ORD(997),
                 ORD(231), ORD(232), ORD(294), ORD(469), ORD(252), ORD(804), ORD(805), ORD(1077), ORD(372), ORD(342),
                 ORD(382), ORD(390),
                 // CMailBox and CMailIndex (451 and 660 are the shared routines above)
                 ORD(13), ORD(51), ORD(640), ORD(336), PLAIN(O783, 783), PLAIN(O783, 999), ORD(1088), ORD(597),
                 ORD(538), ORD(945), ORD(1112), ORD(940), ORD(1110), ORD(1031), ORD(768), ORD(243), ORD(941),
                 ORD(942), ORD(943), ORD(1103), ORD(1104), ORD(1105), ORD(1058), ORD(858), ORD(530), ORD(809),
                 ORD(581), ORD(739), ORD(576), ORD(735), ORD(460), PLAIN(O460, 463), ORD(459), ORD(457), ORD(454),
                 ORD(456), ORD(453), ORD(458), ORD(455), ORD(662), ORD(684), ORD(661), ORD(683), ORD(663), ORD(685),
                 ORD(664), ORD(398), PLAIN(O398, 254), ORD(423), PLAIN(O423, 253), ORD(397), ORD(422), ORD(420),
                 ORD(853), ORD(1099), ORD(190), PLAIN(O190, 207), ORD(197), ORD(789), ORD(797), ORD(191),
                 PLAIN(O191, 196), ORD(213), ORD(203), ORD(793), ORD(801), ORD(855), ORD(856), ORD(850), ORD(346),
                 ORD(879), ORD(878), ORD(1032), ORD(1033), ORD(982), ORD(981), ORD(1101), ORD(967), ORD(898),
                 ORD(900), ORD(247), PLAIN(O247, 246), ORD(14), ORD(15), ORD(16), ORD(52), ORD(271), ORD(968),
                 ORD(1029), ORD(269), ORD(266), ORD(268), ORD(267), ORD(887), ORD(884), ORD(886), ORD(885), ORD(250),
                 ORD(806), ORD(808), ORD(279), ORD(889), ORD(314), ORD(327), ORD(311), ORD(244), ORD(1079), ORD(830), ORD(960),
                 ORD(961), ORD(957), ORD(962), ORD(958), ORD(959),
                 // CMailUniqueID
                 ORD(21), ORD(54), ORD(963),
                 // CDialUpTerminal
                 ORD(7), ORD(47), ORD(832), ORD(440), ORD(817), ORD(837), ORD(836), ORD(838), ORD(548), ORD(802),
                 ORD(839), ORD(547), ORD(688), ORD(539), ORD(1052), ORD(321), ORD(320), ORD(322), ORD(637),
                 // CDataOpe's dialogs and programs
                 ORD(1024), ORD(1026), ORD(1025), ORD(904), ORD(416), ORD(392), ORD(393), ORD(306), ORD(307),
                 ORD(449), ORD(903),
                 PLAIN(NullEntry, 821))
