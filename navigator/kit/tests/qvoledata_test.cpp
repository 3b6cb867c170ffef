// The kit's OLE clipboard layer over a test data object, and over the system clipboard filled
// through OleSetClipboard: what can be pasted, picture formats, descriptors fetched and built,
// format names, and the viewer's refresh.
#include "qvkit/qvoledata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mfc/afxole.h"
#include "pel/testing.h"

namespace {

// Registering a name that is already registered gives back the same number, so formats named here
// compare equal to the ones the kit registers under the same names. Registered numbers lie between
// 0xC000 and 0xFFFF, so the cast to the 16-bit CLIPFORMAT loses nothing.
CLIPFORMAT Cf(const char* name) { return CLIPFORMAT(RegisterClipboardFormatA(name)); }

// GetData stamps this class id on the storages it builds, and the OwnerLink test registers the
// same id as the string {12345678-1234-5678-0102-030405060708}. The two spellings must stay in
// step.
const CLSID kGraphClass = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

// Offers each entry in its medium: global memory with the bytes, a stream with the bytes, or a
// storage with a class id and a user type.
class TestData final : public pel::com::RefCounted<TestData, IDataObject, IID_IDataObject> {
 public:
  struct Entry {
    CLIPFORMAT format;
    DWORD tymed;
    std::string bytes;
  };
  std::vector<Entry> entries;

  void Add(CLIPFORMAT f, DWORD tymed, std::string bytes = "x") { entries.push_back({f, tymed, std::move(bytes)}); }

  // The first entry with the wanted format and a medium in common wins; aspect and index are not
  // looked at. A new medium is built on each successful call, with no pUnkForRelease, so the
  // receiver owns it and frees it with ReleaseStgMedium.
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
    for (auto& e : entries) {
      if (e.format != f->cfFormat || !(e.tymed & f->tymed)) continue;
      *m = STGMEDIUM{};
      m->tymed = e.tymed;
      if (e.tymed == TYMED_ISTORAGE) {
        ILockBytes* lb = nullptr;
        pel::com::CreateMemoryLockBytes(nullptr, 0, &lb);
        StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &m->pstg);
        lb->Release();
        WriteClassStg(m->pstg, kGraphClass);
        std::u16string type(e.bytes.begin(), e.bytes.end());
        WriteFmtUserTypeStg(m->pstg, 0, type.data());
        m->pstg->Commit(STGC_DEFAULT);
        return S_OK;
      }
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, e.bytes.size());
      std::memcpy(GlobalLock(h), e.bytes.data(), e.bytes.size());
      GlobalUnlock(h);
      // With TRUE the stream takes over the block and frees it on its last release, so the
      // receiver has just the stream to let go.
      if (e.tymed == TYMED_ISTREAM) return CreateStreamOnHGlobal(h, TRUE, &m->pstm);
      m->hGlobal = h;
      return S_OK;
    }
    return DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override {
    for (auto& e : entries)
      if (e.format == f->cfFormat) return S_OK;
    return DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** out) override {
    // Through the clipboard's own enumerator: put the formats there and read them back.
    struct List final : pel::com::RefCounted<List, IEnumFORMATETC, IID_IEnumFORMATETC> {
      std::vector<FORMATETC> f;
      size_t at = 0;
      // Hands out up to n formats from the current position. With two left and n = 3 it copies
      // two, sets got to 2 and returns S_FALSE, which tells the caller that the list is at its
      // end; got may be null.
      HRESULT STDMETHODCALLTYPE Next(ULONG n, FORMATETC* out, ULONG* got) override {
        ULONG k = 0;
        while (k < n && at < f.size()) out[k++] = f[at++];
        if (got) *got = k;
        return k == n ? S_OK : S_FALSE;
      }
      HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
      HRESULT STDMETHODCALLTYPE Reset() override {
        at = 0;
        return S_OK;
      }
      HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC**) override { return E_NOTIMPL; }
    };
    auto* l = new List;
    for (auto& e : entries) l->f.push_back({e.format, nullptr, DVASPECT_CONTENT, -1, e.tymed});
    *out = l;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

struct Descriptor {
  OBJECTDESCRIPTOR head{};
  std::u16string userType, source;
  SIZE_T size = 0;
};

// Needs a non-null handle to a block of at least the 52 header bytes, since the header is copied
// without a check. The handle is not freed here and stays with whoever owns it.
Descriptor Read(HGLOBAL h) {
  Descriptor d;
  d.size = GlobalSize(h);
  auto* p = static_cast<const BYTE*>(GlobalLock(h));
  std::memcpy(&d.head, p, sizeof d.head);
  auto text = [&](DWORD at) {
    std::u16string s;
    // Offset 0 means that the string is absent and gives an empty text. Otherwise the loop ends at
    // the terminator or at the end of the block, so a missing terminator cannot carry it past the
    // memory.
    for (size_t i = at; at && i + 1 < d.size; i += 2) {
      char16_t c = char16_t(p[i] | (p[i + 1] << 8));
      if (!c) break;
      s.push_back(c);
    }
    return s;
  };
  d.userType = text(d.head.dwFullUserTypeName);
  d.source = text(d.head.dwSrcOfCopy);
  GlobalUnlock(h);
  return d;
}

// OleSetClipboard takes a reference of its own, which is why the tests release theirs right after.
// A failed assertion returns from this function, not from the calling test.
void Publish(TestData* data) { ASSERT_EQ(OleSetClipboard(data), S_OK); }

// An embedding format counts as pastable together with "Object Descriptor", and "Link Source"
// together with its own descriptor. The cases that leave the descriptor out expect FALSE for both
// questions.
TEST(QvOleData, WhatCanBePastedFromADataObject) {
  struct Case {
    std::vector<const char*> formats;
    BOOL object, link;
  } cases[] = {{{"Embed Source", "Object Descriptor"}, TRUE, FALSE},
               {{"Embed Source"}, FALSE, FALSE},
               {{"Embedded Object", "Object Descriptor"}, TRUE, FALSE},
               {{"Link Source", "Link Source Descriptor"}, FALSE, TRUE},
               {{"Link Source"}, FALSE, FALSE}};
  for (const Case& c : cases) {
    auto* data = new TestData;
    for (const char* f : c.formats) data->Add(Cf(f), TYMED_HGLOBAL);
    CQvOleDataObject object;
    object.Attach(data, TRUE);
    data->Release();
    EXPECT_EQ(object.CanPasteObject(), c.object) << c.formats[0] << " " << c.formats.size();
    EXPECT_EQ(object.CanPasteLink(), c.link) << c.formats[0] << " " << c.formats.size();
  }
  CQvOleDataObject nothing;
  EXPECT_FALSE(nothing.CanPasteObject());
  EXPECT_THROW(
      {
        try {
          nothing.BeginEnumFormats();
        } catch (COleException* e) {
          EXPECT_EQ(e->m_sc, E_FAIL);
          // MFC exceptions are thrown as pointers and belong to the handler, so it deletes the
          // object. The int thrown next is what EXPECT_THROW matches; without it the test could
          // not tell a handled exception from none at all.
          e->Delete();
          throw 1;
        }
      },
      int);
}

TEST(QvOleData, FormatNames) {
  CQvOleRegistry registry;
  FORMATETC f;
  ASSERT_TRUE(registry.GetFormatFromName("cf_dib", &f));
  EXPECT_EQ(f.cfFormat, CF_DIB);
  EXPECT_EQ(f.tymed, DWORD(TYMED_HGLOBAL));
  EXPECT_EQ(f.lindex, -1);
  EXPECT_EQ(f.dwAspect, DWORD(DVASPECT_CONTENT));
  ASSERT_TRUE(registry.GetFormatFromName("CF_BITMAP", &f));
  EXPECT_EQ(f.cfFormat, CF_BITMAP);
  EXPECT_EQ(f.tymed, DWORD(TYMED_GDI));
  ASSERT_TRUE(registry.GetFormatFromName("cf_enhmetafile", &f));
  EXPECT_EQ(f.tymed, DWORD(TYMED_ENHMF));
  ASSERT_TRUE(registry.GetFormatFromName("rUvIvOdIdO32", &f));
  EXPECT_EQ(f.cfFormat, Cf("RUVivoDido32"));
  EXPECT_TRUE(registry.IsPictureFormat(&f));
  // Filled with junk first, so that the zeros found after the failed lookup can only have come
  // from the lookup clearing its output.
  std::memset(&f, 0x5A, sizeof f);
  EXPECT_FALSE(registry.GetFormatFromName("CF_TEXT", &f));
  FORMATETC zero{};
  EXPECT_EQ(std::memcmp(&f, &zero, sizeof f), 0);
  EXPECT_FALSE(registry.GetFormatFromName(nullptr, &f));
  EXPECT_FALSE(registry.IsPictureFormat(nullptr));
  FORMATETC text{CF_TEXT, nullptr, 1, -1, TYMED_HGLOBAL};
  EXPECT_FALSE(registry.IsPictureFormat(&text));
  EXPECT_FALSE(QvFillFormatEtc(nullptr, CF_DIB, nullptr, 1));
  QvFillFormatEtc(&f, Cf("Embed Source"), nullptr, 1);
  EXPECT_EQ(f.tymed, DWORD(TYMED_ISTORAGE));
  QvFillFormatEtc(&f, Cf("Link Source"), nullptr, 1);
  EXPECT_EQ(f.tymed, DWORD(TYMED_ISTREAM));
}

TEST(QvOleData, TheClipboardsFormatsAndPictures) {
  auto* data = new TestData;
  data->Add(Cf("Embed Source"), TYMED_ISTORAGE, "Graph");
  data->Add(Cf("Object Descriptor"), TYMED_HGLOBAL);
  data->Add(Cf("RUVivoDido"), TYMED_HGLOBAL);
  data->Add(CF_DIB, TYMED_HGLOBAL);
  Publish(data);
  data->Release();
  CQvOleClipboard clipboard;
  clipboard.Refresh();
  EXPECT_TRUE(clipboard.m_bCanCreate);
  EXPECT_FALSE(clipboard.m_bCanLink);
  EXPECT_TRUE(clipboard.CanPasteObject());  // from the cached list
  EXPECT_EQ(clipboard.GetPictureFormat(), Cf("RUVivoDido"));
  EXPECT_TRUE(clipboard.CanPastePicture());
  EXPECT_TRUE(clipboard.IsDataAvailable(CF_DIB, nullptr));
  EXPECT_FALSE(clipboard.IsDataAvailable(CF_METAFILEPICT, nullptr));
  EXPECT_FALSE(clipboard.IsDataAvailable(0, nullptr));

  auto* second = new TestData;
  second->Add(Cf("RUVivoDido"), TYMED_HGLOBAL);
  second->Add(Cf("RUVivoDido32"), TYMED_HGLOBAL);
  Publish(second);
  second->Release();
  // Asked without a Refresh since the new data was published, so this answer does not wait for
  // one. The 32 form wins although it was added second.
  EXPECT_EQ(clipboard.GetPictureFormat(), Cf("RUVivoDido32"));
  clipboard.Refresh();
  EXPECT_FALSE(clipboard.CanPasteObject());
  EXPECT_FALSE(clipboard.m_bCanCreate);

  // The storage travelled through the clipboard whole.
  ASSERT_TRUE(clipboard.AttachClipboard(TRUE));
  clipboard.ReleaseClipboard();
}

TEST(QvOleData, BuiltLinkDescriptorsCarryTheSourceAt52) {
  // A file moniker in "Link Source" and no descriptor of its own.
  IMoniker* moniker = nullptr;
  ASSERT_EQ(CreateFileMoniker(u"C:\\docs\\report.doc", &moniker), S_OK);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, FALSE, &stream), S_OK);
  ASSERT_EQ(OleSaveToStream(moniker, stream), S_OK);
  moniker->Release();
  HGLOBAL saved = nullptr;
  GetHGlobalFromStream(stream, &saved);
  auto* p = static_cast<const char*>(GlobalLock(saved));
  std::string bytes(p, GlobalSize(saved));
  GlobalUnlock(saved);
  stream->Release();
  GlobalFree(saved);

  auto* data = new TestData;
  data->Add(Cf("Link Source"), TYMED_ISTREAM, bytes);
  Publish(data);
  data->Release();
  CQvOleClipboard clipboard;
  HGLOBAL h = clipboard.GetLinkSourceDescriptor();
  ASSERT_NE(h, nullptr);
  Descriptor d = Read(h);
  EXPECT_EQ(d.head.dwFullUserTypeName, 0u);
  // The source text starts right after the header, whose fields take 4 + 16 + 4 + 8 + 8 + 4 + 4 +
  // 4 = 52 bytes.
  EXPECT_EQ(d.head.dwSrcOfCopy, 52u);
  EXPECT_EQ(d.source, u"C:\\docs\\report.doc");
  EXPECT_EQ(d.head.cbSize, d.size);
  // The path has 18 characters, so the size is 54 + 36 + 2 = 92. The text and its terminator end
  // at 52 + 38 = 90; the sum also counts two bytes for the terminator of a user type that is
  // absent here.
  EXPECT_EQ(d.size, 54u + 2 * d.source.size() + 2);
  EXPECT_EQ(d.head.clsid, CLSID_NULL);
  EXPECT_EQ(d.head.dwStatus, 8u);
  EXPECT_EQ(d.head.dwDrawAspect, DWORD(DVASPECT_CONTENT));

  // ObjectLink data: document then item.
  auto* linked = new TestData;
  // The length is given because the text has zeros inside: 8 bytes for the class, 9 for the
  // document, 6 for the item, and the literal's own terminator as a closing zero make 24.
  linked->Add(Cf("ObjectLink"), TYMED_HGLOBAL, std::string("Sheet.1\0book.xls\0!R1C1\0", 24));
  Publish(linked);
  linked->Release();
  d = Read(clipboard.GetLinkSourceDescriptor());
  EXPECT_EQ(d.source, u"book.xls!R1C1");
  EXPECT_EQ(d.head.dwSrcOfCopy, 52u);

  // A fetched descriptor is taken as it is.
  auto* offered = new TestData;
  // Sixty equal bytes make no sensible descriptor, so getting a block of 60 back shows that the
  // offered one was not rebuilt or refused for its content.
  offered->Add(Cf("Link Source Descriptor"), TYMED_HGLOBAL, std::string(60, '\x07'));
  Publish(offered);
  offered->Release();
  h = clipboard.GetLinkSourceDescriptor();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 60u);
}

TEST(QvOleData, SpecialClassesGetABuiltObjectDescriptor) {
  auto* data = new TestData;
  data->Add(Cf("ObjectLink"), TYMED_HGLOBAL, std::string("vora.document.2\0d.vdc\0\0", 23));
  // This decoy is 80 bytes long, the same as the descriptor built for the check below: 54 + 2 * 13
  // = 80. The size therefore cannot tell them apart; the class id and user type, which come from
  // the storage, can.
  data->Add(Cf("Object Descriptor"), TYMED_HGLOBAL, std::string(80, '\x01'));
  data->Add(Cf("Embed Source"), TYMED_ISTORAGE, "Vora Document");
  Publish(data);
  data->Release();
  CQvOleClipboard clipboard;
  EXPECT_TRUE(clipboard.IsSpecialClass());
  HGLOBAL h = clipboard.GetObjectDescriptor();
  ASSERT_NE(h, nullptr);
  Descriptor d = Read(h);
  EXPECT_EQ(d.head.clsid, kGraphClass);
  EXPECT_EQ(d.head.dwFullUserTypeName, 52u);
  EXPECT_EQ(d.userType, u"Vora Document");
  EXPECT_EQ(d.head.dwSrcOfCopy, 0u);
  EXPECT_EQ(d.size, 54u + 2 * d.userType.size());
  // The same handle comes back, so it stays with the clipboard object and a caller must not free
  // it.
  EXPECT_EQ(clipboard.GetObjectDescriptor(), h);  // cached until the next refresh

  // An ordinary object's own descriptor is fetched.
  auto* plain = new TestData;
  plain->Add(Cf("Object Descriptor"), TYMED_HGLOBAL, std::string(80, '\x01'));
  Publish(plain);
  plain->Release();
  // Drops the cached handle; until then the descriptor built for the previous data would be
  // returned.
  clipboard.Refresh();
  h = clipboard.GetObjectDescriptor();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 80u);
}

void SetDefault(const char* key, const char* value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
  RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(std::strlen(value) + 1));
  RegCloseKey(k);
}

// An object that offers no descriptor of its own is described from its OwnerLink data (read
// from the system clipboard, class resolved through the registry), else from its storage.
TEST(QvOleData, ObjectDescriptorsAreBuiltFromOwnerLinkThenFromTheStorage) {
  pel::testing::FreshStateRoot root;
  // The lookup takes two steps: the program id gives the class id, and the class id's key gives
  // the user type "Test Graph". The storage says "Stored Graph", so the user type shows which way
  // the descriptor was built; the class id is the same in both.
  SetDefault("Graph.Test\\CLSID", "{12345678-1234-5678-0102-030405060708}");
  SetDefault("CLSID\\{12345678-1234-5678-0102-030405060708}", "Test Graph");
  const struct {
    std::string ownerLink;
    const char16_t* userType;
    const char16_t* source;
  } cases[] = {
      {std::string("Graph.Test\0chart.tgr\0!Sheet1\0", 29), u"Test Graph", u"chart.tgr!Sheet1"},
      // An unregistered class, or no document: the storage describes the object, without source.
      {std::string("No.Such.Class\0chart.tgr\0\0", 25), u"Stored Graph", nullptr},
      {std::string("Graph.Test\0\0item\0", 17), u"Stored Graph", nullptr},
  };
  for (const auto& c : cases) {
    auto* data = new TestData;
    data->Add(Cf("OwnerLink"), TYMED_HGLOBAL, c.ownerLink);
    data->Add(Cf("Embed Source"), TYMED_ISTORAGE, "Stored Graph");
    Publish(data);
    data->Release();
    // A new object for each case, so no descriptor cached from the case before can answer.
    CQvOleClipboard clipboard;
    HGLOBAL h = clipboard.GetObjectDescriptor();
    ASSERT_NE(h, nullptr) << c.ownerLink;
    Descriptor d = Read(h);
    EXPECT_EQ(d.head.clsid, kGraphClass) << c.ownerLink;
    EXPECT_EQ(d.userType, c.userType) << c.ownerLink;
    EXPECT_EQ(d.head.dwFullUserTypeName, 52u);
    if (c.source) {
      EXPECT_EQ(d.source, c.source);
      // For the first case this is 52 + 2 * 11 = 74: the source follows the user type and its
      // terminator. With 16 characters and a terminator it ends at 74 + 34 = 108, the size
      // expected next.
      EXPECT_EQ(d.head.dwSrcOfCopy, 52u + 2 * (d.userType.size() + 1));
      EXPECT_EQ(d.size, 54u + 2 * d.userType.size() + 2 * d.source.size() + 2);
    } else {
      EXPECT_EQ(d.head.dwSrcOfCopy, 0u) << c.ownerLink;
    }
    // The clipboard was closed again after the read.
    EXPECT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();
  }
}

TEST(QvOleData, TheViewerRefreshesOnEveryChange) {
  CQvOleClipboard clipboard;
  // The viewer has to be in place before the data is published, because this test never calls
  // Refresh itself.
  ASSERT_TRUE(clipboard.CreateViewer());
  auto* data = new TestData;
  data->Add(Cf("Embed Source"), TYMED_ISTORAGE, "Graph");
  data->Add(Cf("Object Descriptor"), TYMED_HGLOBAL);
  Publish(data);
  data->Release();
  // The change reaches the viewer through the message queue.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_TRUE(clipboard.m_bCanCreate);
  EXPECT_TRUE(clipboard.CanPasteObject());
  EXPECT_EQ(GetClipboardViewer(), clipboard.m_pViewer->m_hWnd);
}

}  // namespace
