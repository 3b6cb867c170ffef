// The progress bag: duplicates, removal, copies and the typed reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mailwire/argmap.h"

namespace {

// "key=value" for every entry in list order, and the value each key looks up.
std::string Walk(const CArgumentMap& m) {
  std::string out;
  for (POSITION p = m.GetHeadPosition(); p;) {
    CString key, raw;
    int type = -1;
    m.GetNext(p, key, type, raw);
    int v = 0;
    std::memcpy(&v, static_cast<LPCSTR>(raw), std::min<size_t>(4, static_cast<size_t>(raw.GetLength())));
    out += key.str() + "=" + (type == kArgInt ? std::to_string(v) : raw.str()) + " ";
  }
  return out;
}

int IntOf(const CArgumentMap& m, const char* key) {
  int v = -999;
  return m.GetInt(key, v) ? v : -999;
}

TEST(ArgumentMap, DuplicateKeysKeepOrderAndLookUpTheNewest) {
  struct Step {
    const char* what;
    std::string walk;
    int x;  // what "x" looks up (-999: missing)
  };
  CArgumentMap m;
  POSITION first = m.AddInt("x", 1);
  m.AddString("s", "text");
  POSITION second = m.AddInt("x", 2);
  std::vector<Step> steps;
  steps.push_back({"two x", Walk(m), IntOf(m, "x")});
  CArgumentMap copy(m);
  CArgumentMap assigned;
  assigned.AddInt("old", 9);
  assigned = m;
  assigned = assigned;
  steps.push_back({"copy", Walk(copy), IntOf(copy, "x")});
  steps.push_back({"assigned", Walk(assigned), IntOf(assigned, "x")});
  // RemoveAt of the older position drops the key as well: the newer one is only walked.
  m.RemoveAt(first);
  steps.push_back({"older removed", Walk(m), IntOf(m, "x")});
  EXPECT_EQ(m.Find("x"), nullptr);
  // RemoveKey removes the newest.
  copy.RemoveKey("x");
  steps.push_back({"newest removed", Walk(copy), IntOf(copy, "x")});
  EXPECT_FALSE(copy.RemoveKey("nothing"));
  // SetAt puts a new entry in the old one's place and points its key there.
  m.SetAt(second, "y", kArgString, "why");
  steps.push_back({"replaced", Walk(m), IntOf(m, "x")});
  const Step expected[] = {
      {"two x", "x=1 s=text x=2 ", 2},  {"copy", "x=1 s=text x=2 ", 2},   {"assigned", "x=1 s=text x=2 ", 2},
      {"older removed", "s=text x=2 ", -999}, {"newest removed", "x=1 s=text ", -999}, {"replaced", "s=text y=why ", -999},
  };
  ASSERT_EQ(steps.size(), std::size(expected));
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].walk, expected[i].walk) << expected[i].what;
    EXPECT_EQ(steps[i].x, expected[i].x) << expected[i].what;
  }
  CString value;
  EXPECT_TRUE(m.GetString("y", value));
  EXPECT_EQ(value.str(), "why");
  m.RemoveAll();
  m.RemoveAll();
  EXPECT_EQ(m.GetHeadPosition(), nullptr);
  m.AddInt("again", 3);
  EXPECT_EQ(IntOf(m, "again"), 3);
}

TEST(ArgumentMap, TypedValuesAndMissingKeys) {
  CArgumentMap m;
  int local = 0;
  m.AddInt("n", -5);
  m.AddDouble("d", 2.5);
  m.AddPointer("MSG", &local);
  m.AddString("bytes", CString(std::string_view("a\0b", 3)));
  m.AddString("short", "ab");
  EXPECT_EQ(m.GetValue("n").str(), std::string("\xfb\xff\xff\xff", 4));  // little-endian raw bytes
  double d = 0;
  EXPECT_TRUE(m.GetDouble("d", d));
  EXPECT_EQ(d, 2.5);
  void* p = nullptr;
  EXPECT_TRUE(m.GetInt("MSG", p));
  EXPECT_EQ(p, &local);
  int type = -1;
  CString raw;
  EXPECT_TRUE(m.GetTyped("MSG", type, raw));
  EXPECT_EQ(type, kArgPointer);
  EXPECT_EQ(raw.GetLength(), static_cast<int>(sizeof(void*)));
  CString s;
  EXPECT_TRUE(m.GetString("bytes", s));
  EXPECT_EQ(s.str(), std::string("a\0b", 3));
  // Missing keys, and a value too short for the number asked: 0, outputs untouched.
  int n = 77;
  EXPECT_FALSE(m.GetInt("short", n));
  EXPECT_FALSE(m.GetInt("missing", n));
  EXPECT_EQ(n, 77);
  EXPECT_FALSE(m.GetDouble("n", d));
  EXPECT_EQ(m.GetValue("missing").str(), "");
  EXPECT_FALSE(m.GetTyped("missing", type, raw));
  EXPECT_EQ(m.Find("Missing"), nullptr);
  EXPECT_EQ(m.Find("n"), m.Find("n"));
  EXPECT_EQ(m.Find("N"), nullptr);  // keys are case-sensitive
  EXPECT_EQ(CArgumentMap::MakeLower("ABC\x83\x41").str(), "abc\x83\x41");  // a trail byte stays
}

}  // namespace
