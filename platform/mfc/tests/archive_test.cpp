// Archives: round trips of strings, times, collections and object graphs, and loads of
// damaged data that must end in CArchiveException (never a crash or a huge allocation).
#include <gtest/gtest.h>

#include <vector>

#include "mfc/afx.h"

class CNote : public CObject {
  DECLARE_SERIAL(CNote)
 public:
  CString text;
  CTime when;
  CNote* next = nullptr;  // not owned: lets a graph refer to one object twice
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << text << when << next;
    else {
      CObject* n = nullptr;
      ar >> text >> when >> n;
      next = static_cast<CNote*>(n);
    }
  }
};
IMPLEMENT_SERIAL(CNote, CObject, 2)

class CNoteV3 : public CObject {
  DECLARE_DYNCREATE(CNoteV3)
};
IMPLEMENT_DYNCREATE(CNoteV3, CObject)

namespace {

std::vector<BYTE> Store(const std::function<void(CArchive&)>& write) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    write(ar);
    ar.Close();
  }
  std::vector<BYTE> out(static_cast<size_t>(f.GetLength()));
  f.SeekToBegin();
  f.Read(out.data(), static_cast<UINT>(out.size()));
  return out;
}

// Loads through `read`; the archive exception's cause, or -1 when none was thrown.
int Load(std::vector<BYTE> data, const std::function<void(CArchive&)>& read) {
  CMemFile f(data.data(), static_cast<UINT>(data.size()));
  CArchive ar(&f, CArchive::load);
  int cause = -1;
  TRY { read(ar); }
  CATCH(CArchiveException, e) { cause = e->m_cause; }
  END_CATCH
  return cause;
}

TEST(ArchiveTest, RoundTripOfValuesAndStrings) {
  CString shortText("表示"), mid(CString('x', 300)), big(CString('y', 70000));
  CTime when(2024, 2, 29, 13, 5, 9);
  auto bytes = Store([&](CArchive& ar) {
    ar << shortText << mid << big << when << static_cast<LONG>(-7) << static_cast<WORD>(65535) << 2.5 << CString();
  });
  // Length forms: 1 byte, 0xFF + 16 bits, 0xFF 0xFFFF + 32 bits.
  EXPECT_EQ(bytes[0], 4);
  EXPECT_EQ(bytes[5], 0xFF);
  EXPECT_EQ(bytes[6] | bytes[7] << 8, 300);

  CString a, b, c, e;
  CTime t;
  LONG l;
  WORD w;
  double d;
  EXPECT_EQ(Load(bytes, [&](CArchive& ar) { ar >> a >> b >> c >> t >> l >> w >> d >> e; }), -1);
  EXPECT_STREQ(a, "表示");
  EXPECT_EQ(b, mid);
  EXPECT_EQ(c, big);
  EXPECT_EQ(t, when);
  EXPECT_EQ(t.GetSecond(), 9);
  EXPECT_EQ(l, -7);
  EXPECT_EQ(w, 65535);
  EXPECT_EQ(d, 2.5);
  EXPECT_TRUE(e.IsEmpty());
}

TEST(ArchiveTest, ObjectGraphsAndCollections) {
  CNote first, second;
  first.text = "一";
  second.text = "二";
  first.next = &second;
  second.next = &second;  // refers to itself
  CStringArray names;
  names.Add("a");
  names.Add("ソ");
  CMapStringToString map;
  map["k"] = "v";
  auto bytes = Store([&](CArchive& ar) {
    ar << &first << &second;
    names.Serialize(ar);
    map.Serialize(ar);
    ar << static_cast<CObject*>(nullptr);
  });

  CObject *a = nullptr, *b = nullptr, *z = &first;
  CStringArray loadedNames;
  CMapStringToString loadedMap;
  ASSERT_EQ(Load(bytes, [&](CArchive& ar) {
              ar >> a >> b;
              loadedNames.Serialize(ar);
              loadedMap.Serialize(ar);
              ar >> z;
            }),
            -1);
  ASSERT_TRUE(a && a->IsKindOf(RUNTIME_CLASS(CNote)));
  auto* na = static_cast<CNote*>(a);
  auto* nb = static_cast<CNote*>(b);
  EXPECT_STREQ(na->text, "一");
  EXPECT_EQ(na->next, nb);  // one object, not a copy
  EXPECT_EQ(nb->next, nb);
  EXPECT_EQ(z, nullptr);
  ASSERT_EQ(loadedNames.GetSize(), 2);
  EXPECT_STREQ(loadedNames[1], "ソ");
  CString v;
  EXPECT_TRUE(loadedMap.Lookup("k", v));
  EXPECT_STREQ(v, "v");
  delete a;
  delete b;
}

TEST(ArchiveTest, DamagedDataThrowsArchiveExceptions) {
  CNote note;
  note.text = "本文";
  auto good = Store([&](CArchive& ar) { ar << &note; });

  // Every cut of a stored object ends in endOfFile.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<BYTE> part(good.begin(), good.begin() + static_cast<long>(cut));
    CObject* o = nullptr;
    EXPECT_EQ(Load(part, [&](CArchive& ar) { ar >> o; }), CArchiveException::endOfFile) << cut;
    EXPECT_EQ(o, nullptr);
  }

  struct Bad {
    const char* name;
    std::vector<BYTE> data;
    int cause;
    bool isString = false;
  };
  std::vector<BYTE> otherSchema = good;
  otherSchema[2] = 3;  // the class's schema field
  std::vector<BYTE> unknown = good;
  unknown[6] = 'X';  // "CNote" -> "CNoXe"
  const Bad bad[] = {
      {"schema", otherSchema, CArchiveException::badSchema},
      {"unknown class", unknown, CArchiveException::badClass},
      {"reference before any object", {0x05, 0x00}, CArchiveException::badIndex},
      {"class reference before any class", {0x01, 0x80}, CArchiveException::badIndex},
      {"huge string length", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, CArchiveException::endOfFile, true},
  };
  for (const Bad& c : bad) {
    CObject* o = nullptr;
    CString s;
    EXPECT_EQ(Load(c.data, [&](CArchive& ar) {
                if (c.isString)
                  ar >> s;
                else
                  ar >> o;
              }),
              c.cause)
        << c.name;
  }

  // A count that the rest of the data cannot hold is refused before anything is allocated.
  std::vector<BYTE> count = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 'a'};
  CStringArray names;
  EXPECT_EQ(Load(count, [&](CArchive& ar) { names.Serialize(ar); }), CArchiveException::endOfFile);

  // A class that is not serializable cannot be stored.
  CNoteV3 plain;
  CMemFile f;
  CArchive ar(&f, CArchive::store);
  int cause = -1;
  try {
    ar << &plain;
  } catch (CArchiveException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(cause, CArchiveException::badClass);
}

}  // namespace
