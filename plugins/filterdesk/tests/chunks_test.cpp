// The chunk walk over hand-made text blocks: which entries give chunks for which Init, chunk
// ids, text normalisation and the values of dates, counts and durations.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "filterdesk/chunks.h"
#include "storageapi/storage.h"
#include "win32/windows.h"

namespace {

using filterdesk::ChunkWalker;

// A source that hands out prepared blocks (each one buffer), then 2; or a failure.
struct Source {
  std::deque<TextBlockWriter> blocks;
  TextBlock* current[1] = {nullptr};
  TextBlockWriter held;
  int failAt = -1;
  int calls = 0;
  filterdesk::NextBlock Fn() {
    return [this](TextBlock* const** buffers, size_t* count) {
      if (calls++ == failAt) return -1;
      if (blocks.empty()) return 2;
      held = blocks.front();
      blocks.pop_front();
      current[0] = held.data();
      *buffers = current;
      *count = 1;
      return 0;
    };
  }
};

TextBlockWriter Block(std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> entries) {
  TextBlockWriter w;
  for (auto& e : entries) w.AddEntry(e.first, {e.second});
  return w;
}

struct Chunk {
  ULONG id;
  ULONG flags;
  GUID set;
  PROPID prop;
};

std::vector<Chunk> Walk(ChunkWalker& w) {
  std::vector<Chunk> out;
  STAT_CHUNK c{};
  SCODE r;
  while ((r = w.GetChunk(&c)) == S_OK) out.push_back({c.idChunk, ULONG(c.flags), c.attribute.guidPropSet, c.attribute.psProperty.propid});
  EXPECT_EQ(r, FILTER_E_END_OF_CHUNKS);
  return out;
}

const auto kDocumentBlocks = [] {
  return std::deque<TextBlockWriter>{
      Block({{u"＠見出し", u"題"}, {kVareBodyText, u"一"}, {u"tag", u"skip"}, {u"＠作成日時", u"2001/02/03-04:05:07"}}),
      Block({{u"x本文ﾃｷｽﾄ", u"二"}, {u"＠見出し", u"again"}, {u"＠総編集時間", u"1:02:03"}, {u"＠本文テキスト", u"no"}}),
  };
};

TEST(FilterdeskChunks, WhichEntriesGiveChunksForEachInit) {
  struct {
    ULONG flags;
    std::vector<FULLPROPSPEC> attributes;
    std::vector<PROPID> expected;  // property ids in order
  } cases[] = {
      {0, {}, {19, 19}},                     // contents only
      {0x10, {}, {2, 19, 15, 19, 0x3100000A}},  // every recognised entry, each property once
      {1, {}, {}},                           // no attributes and other flags: nothing
      {1, {{FMTID_SummaryInformation, {PRSPEC_PROPID, {2}}}}, {2}},
      {0, {{FMTID_Storage, {PRSPEC_PROPID, {10}}}}, {}},  // accepted, never a chunk
  };
  for (const auto& c : cases) {
    Source engine;
    engine.blocks = kDocumentBlocks();
    ChunkWalker w;
    w.SetSources(engine.Fn(), {});
    w.Init(c.flags, ULONG(c.attributes.size()), c.attributes.data());
    std::vector<Chunk> chunks = Walk(w);
    ASSERT_EQ(chunks.size(), c.expected.size()) << c.flags;
    for (size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i].id, i);
      EXPECT_EQ(chunks[i].prop, c.expected[i]);
      EXPECT_EQ(chunks[i].flags, (chunks[i].prop == 15 || chunks[i].prop == 0x3100000A) ? CHUNK_VALUE : CHUNK_TEXT);
    }
  }
}

TEST(FilterdeskChunks, EngineThenVesselAndIdsRestartAtInit) {
  Source engine, vessel;
  engine.blocks = {Block({{kVareBodyText, u"engine"}}), TextBlockWriter()};  // an empty block is legal
  vessel.blocks = {Block({{kVareBodyText, u"vessel"}})};
  ChunkWalker w;
  w.SetSources(engine.Fn(), vessel.Fn());
  w.Init(0, 0, nullptr);
  std::vector<std::u16string> texts;
  STAT_CHUNK c{};
  while (w.GetChunk(&c) == S_OK) {
    WCHAR buf[32];
    ULONG n = 32;
    EXPECT_EQ(w.GetText(&n, buf), FILTER_S_LAST_TEXT);
    texts.emplace_back(buf, n);
  }
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"engine", u"vessel"}));
  EXPECT_EQ(w.GetChunk(&c), FILTER_E_END_OF_CHUNKS);

  engine.blocks = {Block({{kVareBodyText, u"a"}})};
  w.Init(0, 0, nullptr);
  ASSERT_EQ(w.GetChunk(&c), S_OK);
  EXPECT_EQ(c.idChunk, 0u);
}

TEST(FilterdeskChunks, AFailingSourceFailsTheCallButNotTheWalk) {
  Source engine;
  engine.blocks = {Block({{kVareBodyText, u"a"}})};
  engine.failAt = 0;
  ChunkWalker w;
  w.SetSources(engine.Fn(), {});
  w.Init(0, 0, nullptr);
  STAT_CHUNK c{};
  EXPECT_EQ(w.GetChunk(&c), E_FAIL);
  EXPECT_EQ(w.GetChunk(&c), S_OK);  // asked again
  ChunkWalker fresh;
  EXPECT_EQ(fresh.GetChunk(&c), E_FAIL);  // not initialised
  ULONG n = 1;
  WCHAR b[1];
  EXPECT_EQ(fresh.GetText(&n, b), E_FAIL);
}

std::u16string AllText(ChunkWalker& w, ULONG step) {
  std::u16string out;
  WCHAR buf[64];
  for (;;) {
    ULONG n = step;
    SCODE r = w.GetText(&n, buf);
    out.append(buf, n);
    if (r != S_OK) {
      EXPECT_EQ(r, FILTER_S_LAST_TEXT);
      return out;
    }
  }
}

TEST(FilterdeskChunks, TextNormalisation) {
  const std::u16string source = u"a\r\nb\rc\nd\u3000e\tf";
  struct {
    ULONG flags;
    std::u16string expected;
  } cases[] = {
      {0, std::u16string(u"a\n\0b\nc\nd\u3000e f", 12)},
      {1, std::u16string(u"a\u2029\0b\u2029c\u2029d\u3000e f", 12)},
      {1 | 8, std::u16string(u"a\u2029\0b\u2029c\u2029d e f", 12)},
  };
  for (const auto& c : cases) {
    for (ULONG step : {1u, 3u, 64u}) {  // a CR at the end of one call and its LF in the next
      Source engine;
      engine.blocks = {Block({{kVareBodyText, source}})};
      ChunkWalker w;
      w.SetSources(engine.Fn(), {});
      FULLPROPSPEC contents{FMTID_Storage, {PRSPEC_PROPID, {19}}};
      w.Init(c.flags, 1, &contents);
      STAT_CHUNK chunk{};
      ASSERT_EQ(w.GetChunk(&chunk), S_OK);
      EXPECT_EQ(AllText(w, step), c.expected) << c.flags << " " << step;
      ULONG n = 4;
      WCHAR buf[4];
      EXPECT_EQ(w.GetText(&n, buf), FILTER_E_END_OF_CHUNKS);  // handed out
      PROPVARIANT* v = nullptr;
      EXPECT_EQ(w.GetValue(&v), FILTER_E_NO_VALUES);
    }
  }
}

TEST(FilterdeskChunks, SpreadsheetTextEndsInOneSpaceEvenWhenTheBufferIsFull) {
  for (ULONG step : {2u, 3u, 64u}) {
    Source engine;
    engine.blocks = {Block({{kVareBodyText, u"ab"}})};
    ChunkWalker w;
    w.SetSpreadsheet(true);
    w.SetSources(engine.Fn(), {});
    w.Init(0, 0, nullptr);
    STAT_CHUNK chunk{};
    ASSERT_EQ(w.GetChunk(&chunk), S_OK);
    EXPECT_EQ(AllText(w, step), u"ab ") << step;
  }
}

TEST(FilterdeskChunks, ValuesOfDatesCountsAndDurations) {
  setenv("TZ", "Asia/Tokyo", 1);
  Source engine;
  engine.blocks = {Block({{u"＠作成日時", u"2001/02/03-04:05:07"},
                          {u"＠更新回数", u"42"},
                          {u"＠総編集時間", u"1:02:03"},
                          {u"＠前回印刷日時", u"yesterday"},
                          {u"＠作成者", u"me"}})};
  ChunkWalker w;
  w.SetSources(engine.Fn(), {});
  w.Init(0x10, 0, nullptr);
  STAT_CHUNK c{};
  PROPVARIANT* v = nullptr;

  ASSERT_EQ(w.GetChunk(&c), S_OK);
  EXPECT_EQ(c.flags, CHUNK_VALUE);
  ULONG n = 4;
  WCHAR buf[4];
  EXPECT_EQ(w.GetText(&n, buf), FILTER_E_NO_MORE_TEXT);
  ASSERT_EQ(w.GetValue(&v), S_OK);
  EXPECT_EQ(v->vt, VT_DATE);
  SYSTEMTIME utc{2001, 2, 0, 2, 19, 5, 6, 0};  // 04:05:07 JST, to two seconds, in UTC
  DATE expected = 0;
  SystemTimeToVariantTime(&utc, &expected);
  EXPECT_DOUBLE_EQ(v->date, expected);
  CoTaskMemFree(v);
  EXPECT_EQ(w.GetValue(&v), FILTER_E_NO_VALUES);  // handed out

  ASSERT_EQ(w.GetChunk(&c), S_OK);
  ASSERT_EQ(w.GetValue(&v), S_OK);
  EXPECT_EQ(v->vt, VT_I4);
  EXPECT_EQ(v->lVal, 42);
  CoTaskMemFree(v);

  ASSERT_EQ(w.GetChunk(&c), S_OK);
  ASSERT_EQ(w.GetValue(&v), S_OK);
  EXPECT_EQ(v->lVal, 3723);
  CoTaskMemFree(v);

  ASSERT_EQ(w.GetChunk(&c), S_OK);
  EXPECT_EQ(w.GetValue(&v), E_FAIL);  // not a date
  EXPECT_EQ(v, nullptr);

  ASSERT_EQ(w.GetChunk(&c), S_OK);
  EXPECT_EQ(c.flags, CHUNK_TEXT);
  EXPECT_EQ(w.GetValue(&v), FILTER_E_NO_VALUES);
  EXPECT_EQ(w.GetChunk(&c), FILTER_E_END_OF_CHUNKS);
  EXPECT_EQ(w.GetValue(&v), FILTER_E_NO_VALUES);
}

}  // namespace
