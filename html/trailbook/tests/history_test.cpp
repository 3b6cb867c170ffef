// Navigation history: rewriting versus inserting, dropping newer entries, the packed request
// and the frame records' copies.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "accessdesk/accstring.h"
#include "trailbook/trailbook.h"

using accflat::Copy;

namespace {

// Checks the navigation history, its packed requests and the copying of frame records. Visit fixes
// the body, the number 7 and the remaining arguments, so a test varies only address, key, document
// flags, visit text and flags, and sees whether CHistList::Add rewrites the current entry or
// inserts a new one at index 0. The packed form is tested by cutting it at every shorter length,
// and the frame records by destroying lists with and without ownership.
int Visit(CHistList& h, const char* url, const char* key, DWORD docFlags = 0, const char* visit = "v",
          DWORD flags = 0) {
  return h.Add(-1, url, flags, "b", 1, nullptr, 0, docFlags, key, visit, 7, nullptr, "t1", nullptr, nullptr);
}

TEST(History, RewriteInsertAndDrop) {
  CHistList h;
  EXPECT_EQ(Visit(h, "http://a/", "k"), 0);
  EXPECT_EQ(Visit(h, "http://a2/", "k"), 0);  // same key, body, number and visit: rewritten
  ASSERT_EQ(h.GetCount(), 1);
  EXPECT_STREQ(h.GetCurrentURL(), "http://a2/");
  // No title was set, so the address stands in for it.
  EXPECT_STREQ(h.GetCurrentTitle(), "http://a2/");
  Visit(h, "http://a3/", "k", CHistList::kAlwaysNew);
  EXPECT_EQ(h.GetCount(), 2);
  Visit(h, "http://b/", "kb", 0, "v", 0xFFFF);
  Visit(h, "http://c/", "kc");
  ASSERT_EQ(h.GetCount(), 4);
  const char* url;
  DWORD flags;
  ASSERT_TRUE(h.GetRequest(1, &url, &flags, nullptr, nullptr, nullptr, nullptr));
  // The bits 0x7470 are not kept: 0xFFFF comes back as 0x8B8F.
  EXPECT_EQ(flags, 0xFFFFu & ~0x7470u);
  // The entries are c, b, a3, a2 from index 0; making a3 current lets the next visit drop c and b.
  h.SetCurrentIndex(2);  // two newer entries
  Visit(h, "http://d/", "kd");
  ASSERT_EQ(h.GetCount(), 3);
  EXPECT_STREQ(h.GetURL(0), "http://d/");
  EXPECT_STREQ(h.GetURL(1), "http://a3/");
  EXPECT_EQ(h.GetCurrentIndex(), 0);
  // Empty address or key text: refused.
  EXPECT_EQ(h.InsertNew("", 0, nullptr, 0, nullptr, 0, 0, "k", 0, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(h.Update(0, "u", 0, nullptr, 0, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(h.GetURL(5), nullptr);
  EXPECT_FALSE(h.GetRequest(5, &url, &flags, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(url, nullptr);
}

TEST(History, TheListIsBounded) {
  CHistList h;
  char url[32], key[32];
  // Five visits more than the bound: the count stops there and the last address is at index 0.
  for (int i = 0; i < CHistList::kMaxEntries + 5; ++i) {
    std::snprintf(url, sizeof url, "http://x/%d", i);
    std::snprintf(key, sizeof key, "k%d", i);
    Visit(h, url, key);
  }
  EXPECT_EQ(h.GetCount(), CHistList::kMaxEntries);
  EXPECT_STREQ(h.GetURL(0), url);
}

TEST(History, PackedRequestRoundTripsAndRejectsShortInput) {
  CHistRequest r;
  Copy(&r.m_pszURL, "http://a/");
  r.m_dwFlags = 0x12;
  // The length is passed because the body has a zero byte inside.
  r.SetBody("x\0y", 3);
  const char* pairs[] = {"n1", "v1", "n2", ""};
  r.SetPairs(pairs, 2);
  Copy(&r.m_pszText1, "t1");
  r.m_nNumber1 = 5;
  r.m_nNumber2 = 6;
  const DWORD size = r.GetPackedSize();
  // Address 9 and text 2 are counted without a terminator, the pair strings with one (3 + 3 + 3 +
  // 1), the body as 3: 47 bytes in all.
  EXPECT_EQ(size, 9u + 3 + (3 + 3 + 3 + 1) + 2 + 0 + 23);
  std::vector<BYTE> buf(size);
  EXPECT_EQ(r.Pack(buf.data()), buf.data() + size);
  CHistRequest back;
  EXPECT_EQ(back.Unpack(buf.data(), size), buf.data() + size);
  EXPECT_TRUE(CHistRequest::IsEqual(r, back));
  for (DWORD cut = 0; cut < size; ++cut) {
    CHistRequest part;
    EXPECT_EQ(part.Unpack(buf.data(), cut), nullptr) << cut;
    EXPECT_EQ(part.m_pszURL, nullptr);
  }
}

TEST(FrameRecords, CopiesKeepTheThirdNumberAndOwnership) {
  CMarkRecordList src;
  for (int i = 0; i < 5; ++i) src.m_nValue[i] = 10 + i;
  src.m_bOwns = TRUE;
  Copy(&src.m_pszText, "frameset");
  CMarkRecord* r = new CMarkRecord;
  r->m_bOwns = TRUE;
  r->m_nHead[0] = 1;
  Copy(&r->m_pszText[1], "name");
  r->m_pFrames = new CMarkRecordList;
  r->m_pFrames->m_bOwns = TRUE;
  src.m_records.Add(r);
  CMarkRecordList dst;
  // Assignment leaves this element alone, so 99 stays where the source has 12.
  dst.m_nValue[2] = 99;
  dst = src;
  EXPECT_EQ(dst.m_nValue[2], 99);
  EXPECT_EQ(dst.m_nValue[4], 14);
  ASSERT_EQ(dst.GetCount(), 1);
  EXPECT_NE(dst.GetAt(0), r);
  EXPECT_STREQ(dst.GetAt(0)->m_pszText[1], "name");
  EXPECT_NE(dst.GetAt(0)->m_pFrames, nullptr);
  // Not owning: destroying frees nothing (the records stay the caller's).
  CMarkRecord kept;
  {
    // m_bOwns is left unset; freeing kept, a stack object, would be invalid.
    CMarkRecordList view;
    view.m_records.Add(&kept);
  }
  kept.m_nHead[0] = 3;
  EXPECT_EQ(kept.m_nHead[0], 3);

  CHistList h;
  h.Add(-1, "http://a/", 0, nullptr, 0, nullptr, 0, 0, "k", nullptr, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(h.SetCurrentExtra(1, 2, "x", &src));
  CMarkRecordList* frames = nullptr;
  const char* text = nullptr;
  ASSERT_TRUE(h.GetCurrentExtra(nullptr, nullptr, &text, &frames));
  EXPECT_STREQ(text, "x");
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(frames->GetCount(), 1);
}

}  // namespace
