// The one export table of mailwire, bound by ordinal only. Members are reached through
// functions that take the object first; a constructor builds into the caller's storage.
#include <new>

#include "mailwire/argmap.h"
#include "mailwire/binhex.h"
#include "mailwire/bodyanalyzer.h"
#include "mailwire/codec.h"
#include "mailwire/dataope.h"
#include "mailwire/digest.h"
#include "mailwire/inet.h"
#include "mailwire/libutil.h"
#include "mailwire/plsocket.h"
#include "win32/exports.h"

namespace {
using MD = CMessageDigest;

void O8(MD* d) { new (d) MD(); }
void O48(MD* d) { d->~MD(); }
int O280(MD* d, int kind, unsigned char* out, int& length, const unsigned char* data, int n) {
  return d->Digest(kind, out, length, data, n);
}
BOOL O844(MD* d, const CString& s, CString& o) { return d->MD2(s, o); }
BOOL O845(MD* d, const CString& s, CString& o) { return d->MD2String(s, o); }
BOOL O846(MD* d, const CString& s, CString& o) { return d->MD5(s, o); }
BOOL O847(MD* d, const CString& s, CString& o) { return d->MD5String(s, o); }
BOOL O1012(MD* d, const CString& s, CString& o) { return d->SHA1(s, o); }
BOOL O1013(MD* d, const CString& s, CString& o) { return d->SHA1String(s, o); }
BOOL O1014(MD* d, const CString& s, CString& o) { return d->SHA(s, o); }
BOOL O1015(MD* d, const CString& s, CString& o) { return d->SHAString(s, o); }
BOOL O223(MD* d, const CString& s, CString& o) { return d->ToHex(s, o); }
CString O222(MD* d, const CString& s) { return d->ToHexString(s); }
BOOL O848(MD* d, const CString& greeting, const CString& password, CString& o) {
  return d->DigestString(greeting, password, o);
}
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
BOOL O1002(DO* o, int& p, CString& t, CS pat, CS r) { return o->ReplaceString(p, t, pat, r); }
BOOL O1003(DO* o, int& p, CString& t, CS pat, CS r) { return o->ReplaceStringNoCase(p, t, pat, r); }
BOOL O1000(DO* o, int& p, CString& t, CS pat, CS r, int c) { return o->Replace(p, t, pat, r, c); }
BOOL O1001(DO* o, int& p, CString& t, CS pat, CS r, int c) { return o->ReplaceAll(p, t, pat, r, c); }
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
void O217(DO* o, CS s, CString& d) { o->IndentContinuation(s, d); }
void O438(DO* o, CS name, CS value, CString& out) { o->GetHeaderParam(name, value, out); }
BOOL O599(DO* o, int& p, int& s, const char* b, int n, CString& out) { return o->FindDoubleByteRun(p, s, b, n, out); }
BOOL O604(CString& out, int& p, CS t) { return DO::ReadLine(out, p, t); }
BOOL O757(DO* o, CString& tok, int& p, CS t, CS d) { return o->NextToken(tok, p, t, d); }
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
CString O864(DO* o, CS d, CS f, CS n, CS e) { return o->MakePath(d, f, n, e); }
void O480(DO* o, CS p, CString& out) { o->GetFolder(p, out); }
void O558(DO* o, CS p, CString& out) { o->GetFileName(p, out); }
void O552(DO* o, CS p, CString& out) { o->GetExtension(p, out); }
void O545(DO* o, CS p, CString& out) { o->GetDrive(p, out); }
void O326(DO* o, CStringList& l, CS p) { o->GetParentFolders(l, p); }
CString O442(DO* o, CS p) { return o->GetFullPath(p); }
BOOL O726(DO* o, CS p, CString& out) { return o->GetShortPath(p, out); }
BOOL O746(DO* o, CString& out) { return o->GetTempFolder(out); }
CString O769() { return DO::GetWindowsFolder(); }
CString O734() { return DO::GetSystemFolder(); }
CString O517() { return DO::GetComputerName(); }
CString O764() { return DO::GetUserName(); }
BOOL O816(DO* o, CS p) { return o->IsFile(p); }
BOOL O807(DO* o, CS p) { return o->IsDirectory(p); }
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
BOOL O1084(DO* o, CS p, CMutex*& m, CSingleLock*& l) { return o->LockName(p, m, l); }
BOOL O1080(DO* o, CMutex* m, CSingleLock* l) { return o->UnlockName(m, l); }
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
void O2(AM* m) { new (m) AM(); }
void O1(AM* m, const AM& o) { new (m) AM(o); }
void O42(AM* m) { m->~AM(); }
AM& O68(AM* m, const AM& o) { return *m = o; }
void O964(AM* m) { m->RemoveAll(); }
POS O206(AM* m, CS k, int t, CS r) { return m->AddRaw(k, t, r); }
POS O186(AM* m, CS k, CS v) { return m->AddString(k, v); }
POS O187(AM* m, CS k, int v) { return m->AddInt(k, v); }
POS O188(AM* m, CS k, double v) { return m->AddDouble(k, v); }
POS O189(AM* m, CS k, const void* v) { return m->AddPointer(k, v); }
POS O396(const AM* m, CS k) { return m->Find(k); }
CString O424(const AM* m, CS k) { return m->GetValue(k); }
BOOL O425(const AM* m, CS k, int& t, CString& r) { return m->GetTyped(k, t, r); }
BOOL O426(const AM* m, CS k, int& v) { return m->GetInt(k, v); }
BOOL O428(const AM* m, CS k, void*& p) { return m->GetInt(k, p); }
BOOL O427(const AM* m, CS k, double& v) { return m->GetDouble(k, v); }
BOOL O429(const AM* m, CS k, CString& v) { return m->GetString(k, v); }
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
void O10(FS* f, CS path) { new (f) FS(path); }
void O9(FS* f, const FS* o) { new (f) FS(o); }
void O11(FS* f, const FS* o) { new (f) FS(o); }
void O49(FS* f) { f->~FS(); }
FS& O69(FS* f, const FS& o) { return *f = o; }
void O966(FS* f) { f->Clear(); }
void O265(FS* f, const FS* o) { f->CopyFrom(o); }
CString O504(const FS* f) { return f->GetPath(); }
void O1055(FS* f, CS p) { f->SetPath(p); }
void O567(const FS* f, CFileStatus& s) { f->GetStatus(s); }
BOOL O678(FS* f) { return f->Refresh(); }
BOOL O1060(FS* f) { return f->Touch(); }
BOOL O1106(FS* f) { return f->IsUnchanged(); }
BOOL O555(CS p, CFileStatus& s) { return FS::GetFileStatus(p, s); }
BOOL O1054(FS*, CS p, const CFileStatus& s) { return FS::SetFileStatus(p, s); }
const AFX_MSGMAP* O639(const FS*) { return FS::MessageMap(); }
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
BOOL O387(PS* s, CS q, CString& r, int sp, int st, int rp, int rt) { return s->ExecSendReceive(q, r, sp, st, rp, rt); }
BOOL O371(PS* s, int m) { return s->SetReceiveMode(m); }
BOOL O341(PS* s, CS h, int p, CS q, CString& r) { return s->ExecTransaction(h, p, q, r); }
BOOL O366(PS* s, CS n, CString& a) { return s->ResolveHostText(n, a); }
BOOL O365(CS n, DWORD& a) { return PS::ResolveHostAddress(n, a); }
BOOL O364(PS* s, CS n, CString& a) { return s->ExecResolveText(n, a); }
BOOL O337(PS* s, INT_PTR u, ProgressCallBack p) { return s->EntryCallBack(u, p); }
INT_PTR O937(const PS* s) { return s->GetCallBackParam(); }
ProgressCallBack O936(const PS* s) { return s->GetCallBackProc(); }
int O1062(PS* s, int n) { return s->SetReceivedBytes(n); }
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
BOOL O231(BA* a, CTreeItem* top, const CObArray& n, CObList& g) { return a->BuildGroups(top, n, g); }
BOOL O232(BA* a, CTreeItem* top, const CObList& g, CObList& m, CObList& at) { return a->ClassifyGroups(top, g, m, at); }
BOOL O294(BA* a, const CObList& m, CPtrArray& n) { return a->ChooseMainGroup(m, n); }
int O469(BA* a, const CObList& at) { return a->CountAttachments(at); }
CNodePart* O252(const CTreeItem* n) { return BA::GetNodeInfo(n); }
int O804(BA*, const CTreeItem* top, const CTreeItem*, const CTreeItem* n) { return BA::IsUnder(top, n); }
int O805(BA*, const CTreeItem* top, const CTreeItem*, const CPartPtrList* g) {
  return BA::IsUnder(top, g->m_list.IsEmpty() ? nullptr : static_cast<const CTreeItem*>(g->m_list.GetHead()));
}
void O1077(BA*, CObList& g) { BA::SortGroups(g); }
BOOL O372(CTreeItem* c, CPtrList& p, CObList& g) { return BA::FlushSingles(c, p, g); }
BOOL O342(BA* a, CTreeItem* c, CPtrList& p, CObList& g) { return a->FlushAlternatives(c, p, g); }
BOOL O382(BA* a, CTreeItem* c, CPtrList& p, CObList& g) { return a->MergeRelated(c, p, g); }
BOOL O390(CTreeItem* n, CPtrList& p) { return BA::AddPending(n, p); }

#define PLAIN(f, n) {nullptr, n, PEL_EXPORT_FN(f)}
#define ORD(n) {nullptr, n, PEL_EXPORT_FN(O##n)}
}  // namespace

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
                 PLAIN(NullEntry, 821))
