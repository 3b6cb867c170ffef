// OLE data transfer of the layer: memory streams, the CompObj type information (and damaged
// streams of it), user types from the class registry, file monikers through streams, and the
// OLE clipboard over the system clipboard.
#include "com/dataobject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/registry.h"

namespace {

// The caller gets one reference to a fresh, empty storage kept in memory and must release it.
// Dropping the local reference to the byte array is right here, since the storage holds its own
// for as long as it needs it. EXPECT is used because the ASSERT macros return without a value and
// so don't compile in a function that returns one.
IStorage* MemoryStorage() {
  ILockBytes* lb = nullptr;
  EXPECT_EQ(pel::com::CreateMemoryLockBytes(nullptr, 0, &lb), S_OK);
  IStorage* stg = nullptr;
  EXPECT_EQ(StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg), S_OK);
  lb->Release();
  return stg;
}

// Copies a string the callee allocated and frees the original, so each call result can be compared
// in one expression. Null gives an empty string, and CoTaskMemFree accepts null too. The pointer
// passed in is dangling afterwards.
std::u16string Take(LPOLESTR s) {
  std::u16string out = s ? s : u"";
  CoTaskMemFree(s);
  return out;
}

TEST(OleData, MemoryStreamsReadWriteAndSeek) {
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  ULONG n = 0;
  ASSERT_EQ(s->Write("abcdef", 6, &n), S_OK);
  EXPECT_EQ(n, 6u);
  LARGE_INTEGER to{};
  to.QuadPart = 2;
  ULARGE_INTEGER at{};
  ASSERT_EQ(s->Seek(to, STREAM_SEEK_SET, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 2u);
  char buf[8] = {};
  // From offset 2 of 6 bytes four are left, so a request for 8 yields S_FALSE with n = 4. The
  // string is then built from n, not from the buffer's size.
  EXPECT_EQ(s->Read(buf, 8, &n), S_FALSE);  // fewer than asked
  EXPECT_EQ(std::string(buf, n), "cdef");
  // The read left the position at 6, so -10 from there would land at -4, before the start.
  to.QuadPart = -10;
  EXPECT_NE(s->Seek(to, STREAM_SEEK_CUR, nullptr), S_OK);
  HGLOBAL h = nullptr;
  // The handle still belongs to the stream, which was created with TRUE and frees it on release.
  // The size has to be asked before that.
  ASSERT_EQ(GetHGlobalFromStream(s, &h), S_OK);
  EXPECT_EQ(GlobalSize(h), 6u);
  STATSTG st{};
  ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(st.cbSize.QuadPart, 6u);
  s->Release();
  // A number that GlobalAlloc never returned has to be refused rather than wrapped.
  EXPECT_EQ(CreateStreamOnHGlobal(reinterpret_cast<HGLOBAL>(uintptr_t(0x1234)), TRUE, &s), E_INVALIDARG);
}

TEST(OleData, CompObjCarriesFormatAndUserType) {
  IStorage* stg = MemoryStorage();
  // Three kinds of entry: a predefined format, a registered one with a type outside ASCII, and no
  // format with an empty type.
  const CLIPFORMAT named = CLIPFORMAT(RegisterClipboardFormatA("Graph Data"));
  struct Case {
    CLIPFORMAT format;
    const char16_t* type;
  } cases[] = {{CF_DIB, u"Picture"}, {named, u"\u30b0\u30e9\u30d5"}, {0, u""}};
  // All rounds write to the same storage, so each write must fully replace the last one: the types
  // shrink from seven characters to three to none, and any leftover would show.
  for (const Case& c : cases) {
    ASSERT_EQ(WriteFmtUserTypeStg(stg, c.format, const_cast<LPOLESTR>(c.type)), S_OK);
    // 99 is the format of none of the cases, so even the case with format 0 proves that the value
    // was written.
    CLIPFORMAT cf = 99;
    LPOLESTR type = nullptr;
    ASSERT_EQ(ReadFmtUserTypeStg(stg, &cf, &type), S_OK);
    EXPECT_EQ(cf, c.format);
    EXPECT_EQ(Take(type), c.type);
  }
  stg->Release();
}

// The stream another program wrote, cut at every length and with lengths that lie.
TEST(OleData, DamagedCompObjStreamsAreRefused) {
  IStorage* source = MemoryStorage();
  ASSERT_EQ(WriteFmtUserTypeStg(source, CF_DIB, const_cast<LPOLESTR>(u"Picture")), S_OK);
  IStream* s = nullptr;
  ASSERT_EQ(source->OpenStream(u"\u0001CompObj", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s), S_OK);
  // Room to spare: n tells how much there really was, and the vector is trimmed to it.
  std::vector<uint8_t> bytes(200);
  ULONG n = 0;
  s->Read(bytes.data(), ULONG(bytes.size()), &n);
  bytes.resize(n);
  s->Release();
  source->Release();
  // Plants the given bytes as the type stream of a new storage, so that no damage carries over
  // from one try to the next, and hands back the result of reading them.
  auto read = [](const std::vector<uint8_t>& data) {
    IStorage* stg = MemoryStorage();
    IStream* w = nullptr;
    stg->CreateStream(u"\u0001CompObj", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &w);
    w->Write(data.data(), ULONG(data.size()), nullptr);
    w->Release();
    CLIPFORMAT cf = 0;
    LPOLESTR type = nullptr;
    HRESULT hr = ReadFmtUserTypeStg(stg, &cf, &type);
    CoTaskMemFree(type);
    stg->Release();
    return hr;
  };
  EXPECT_EQ(read(bytes), S_OK);
  // Tries each cut that loses at least five bytes: for a stream of 100 these are 0 to 95. Written
  // as cut + 4 because size() - 4 would wrap around for a very short stream.
  for (size_t cut = 0; cut + 4 < bytes.size(); ++cut)
    EXPECT_NE(read(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut))), S_OK) << cut;
  std::vector<uint8_t> lying = bytes;
  // Little-endian 0x7FFFFFFF: far past the end of the stream, yet still positive as a signed
  // number, so a test for negative lengths alone would let it through.
  lying[28] = 0xFF, lying[29] = 0xFF, lying[30] = 0xFF, lying[31] = 0x7F;  // the user type's length
  EXPECT_NE(read(lying), S_OK);
  IStorage* empty = MemoryStorage();
  // This storage holds no type stream at all.
  EXPECT_NE(ReadFmtUserTypeStg(empty, nullptr, nullptr), S_OK);
  empty->Release();
}

TEST(OleData, UserTypesComeFromTheClassRegistry) {
  const char* key = "CLSID\\{6B29FC40-CA47-1067-B31D-00DD010662DA}";
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  // The size of a REG_SZ value counts the ending NUL: ten characters and one, and below five and
  // one.
  RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("Test Graph"), 11);
  HKEY aux = nullptr;
  // The subkey's name is the number of the form asked for: USERCLASSTYPE_SHORT is 2.
  ASSERT_EQ(RegCreateKeyExA(k, "AuxUserType\\2", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &aux, nullptr), ERROR_SUCCESS);
  RegSetValueExA(aux, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("Graph"), 6);
  RegCloseKey(aux);
  RegCloseKey(k);
  // The same id as in the key: the last two groups are given byte by byte, so B31D becomes 0xB3,
  // 0x1D.
  const CLSID clsid = {0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
  LPOLESTR type = nullptr;
  ASSERT_EQ(OleRegGetUserType(clsid, USERCLASSTYPE_FULL, &type), S_OK);
  EXPECT_EQ(Take(type), u"Test Graph");
  ASSERT_EQ(OleRegGetUserType(clsid, USERCLASSTYPE_SHORT, &type), S_OK);
  EXPECT_EQ(Take(type), u"Graph");
  // No subkey 3 exists for this form. The pointer still holds the string freed by Take, so finding
  // null afterwards shows that a failing call clears it.
  EXPECT_EQ(OleRegGetUserType(clsid, USERCLASSTYPE_APPNAME, &type), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(type, nullptr);
  EXPECT_EQ(OleRegGetUserType(CLSID_NULL, USERCLASSTYPE_FULL, &type), REGDB_E_CLASSNOTREG);
}

TEST(OleData, FileMonikersTravelInStreams) {
  IMoniker* m = nullptr;
  ASSERT_EQ(CreateFileMoniker(u"C:\\\u6587\u66f8\\a.doc", &m), S_OK);
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  // Writes the class id first and then the moniker's own data. Loading reads the id to know what
  // to create.
  ASSERT_EQ(OleSaveToStream(m, s), S_OK);
  m->Release();
  LARGE_INTEGER zero{};
  // Saving left the position at the end, where loading would find nothing.
  s->Seek(zero, STREAM_SEEK_SET, nullptr);
  IMoniker* back = nullptr;
  ASSERT_EQ(OleLoadFromStream(s, IID_IMoniker, reinterpret_cast<void**>(&back)), S_OK);
  IBindCtx* bind = nullptr;
  ASSERT_EQ(CreateBindCtx(0, &bind), S_OK);
  LPOLESTR name = nullptr;
  ASSERT_EQ(back->GetDisplayName(bind, nullptr, &name), S_OK);
  EXPECT_EQ(Take(name), u"C:\\\u6587\u66f8\\a.doc");
  bind->Release();
  back->Release();
  // Cut short: the class id alone, then a length that runs past the stream.
  HGLOBAL h = nullptr;
  GetHGlobalFromStream(s, &h);
  // The block is locked twice in this expression, once for each end of the range, hence the two
  // unlocks. The bytes are copied because releasing the stream frees the block.
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(GlobalLock(h)), static_cast<uint8_t*>(GlobalLock(h)) + GlobalSize(h));
  GlobalUnlock(h);
  GlobalUnlock(h);
  s->Release();
  // Nothing, part of the 16-byte class id, the id alone, two bytes of the moniker's data, and all
  // but the last byte.
  for (size_t cut : {size_t(0), size_t(10), size_t(16), size_t(18), bytes.size() - 1}) {
    HGLOBAL part = GlobalAlloc(GMEM_MOVEABLE, cut);
    // The comma keeps lock, copy and unlock in one statement under the if; for cut 0 there is
    // nothing to copy. The stream then owns the block and frees it on release.
    if (cut) std::memcpy(GlobalLock(part), bytes.data(), cut), GlobalUnlock(part);
    IStream* p = nullptr;
    CreateStreamOnHGlobal(part, TRUE, &p);
    IMoniker* none = nullptr;
    EXPECT_NE(OleLoadFromStream(p, IID_IMoniker, reinterpret_cast<void**>(&none)), S_OK) << cut;
    EXPECT_EQ(none, nullptr);
    p->Release();
  }
}

TEST(OleData, TheOleClipboardOverTheSystemClipboard) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Leaves CF_DIB as the one format on the clipboard, which the enumeration below relies on when
  // it takes the first entry.
  EmptyClipboard();
  const CLIPFORMAT embed = CLIPFORMAT(RegisterClipboardFormatA("Embed Source"));
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 5);
  std::memcpy(GlobalLock(h), "hello", 5);
  GlobalUnlock(h);
  // From here the clipboard owns the block, so the test must not free it.
  SetClipboardData(CF_DIB, h);
  CloseClipboard();
  IDataObject* data = nullptr;
  ASSERT_EQ(OleGetClipboard(&data), S_OK);
  // With a bitmap and no embedding or link format on offer, a static object is all that can be
  // made.
  EXPECT_EQ(OleQueryCreateFromData(data), OLE_S_STATIC);
  EXPECT_EQ(OleQueryLinkFromData(data), S_FALSE);
  FORMATETC f{CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  ASSERT_EQ(data->GetData(&f, &m), S_OK);
  ASSERT_EQ(m.tymed, DWORD(TYMED_HGLOBAL));
  EXPECT_EQ(std::memcmp(GlobalLock(m.hGlobal), "hello", 5), 0);
  GlobalUnlock(m.hGlobal);
  ReleaseStgMedium(&m);
  EXPECT_EQ(m.hGlobal, nullptr);
  FORMATETC e{embed, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
  // The name is registered but no such data was placed, so the format itself is refused.
  EXPECT_EQ(data->QueryGetData(&e), DV_E_FORMATETC);
  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  FORMATETC got{};
  ULONG n = 0;
  ASSERT_EQ(formats->Next(1, &got, &n), S_OK);
  EXPECT_EQ(got.cfFormat, CF_DIB);
  formats->Release();
  // Back onto the clipboard through OleSetClipboard: the same bytes.
  ASSERT_EQ(OleSetClipboard(data), S_OK);
  // Released before the clipboard is read, so the data found there can't depend on the test's
  // reference.
  data->Release();
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle remains the clipboard's: it is looked at while the clipboard is open and not freed.
  HGLOBAL again = GetClipboardData(CF_DIB);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GlobalSize(again), 5u);
  CloseClipboard();
}

}  // namespace
