// blockstore-probe [edges]
// Runs the block store's edges on sundries32's stores and prints one line for each:
//   ok|FAIL name: what was seen
// The exit status is 0 when every line is ok, 1 otherwise, 2 when the store cannot be opened.
#include <cstdio>
#include <cstring>
#include <string>

#include "pagepane/htmblock.h"
#include "sundries32/stores.h"

namespace {

int failures = 0;

void Report(bool ok, const char* name, const std::string& seen) {
  std::printf("%s %s: %s\n", ok ? "ok" : "FAIL", name, seen.c_str());
  if (!ok) ++failures;
}

std::string Fmt(const char* f, long a = 0, long b = 0, long c = 0, long d = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, f, a, b, c, d);
  return buf;
}

int32_t Child(CHtmBlockStore& s, const HtmBlockState* state = nullptr) {
  HtmBlockEntry e;
  HtmBlockEntryInit(&e);
  e.parent = s.Root();
  e.outer = {0, 0, 1000, 1000};
  return s.NewBlock(e, state);
}

void TableLimit() {
  CHtmBlockStore s;
  s.Open();
  bool cutSeen = false;
  s.SetCutHandler([&] { cutSeen = true; });
  long made = 1;  // the root
  while (Child(s) != kHtmNone) ++made;
  int32_t count = s.Table().Count(), chunks = s.Table().LastChunk() + 1;
  int32_t again = Child(s);
  bool unchanged = s.Table().Count() == count && s.Table().LastChunk() + 1 == chunks;
  Report(made == 32896 && again == kHtmNone && unchanged && cutSeen && s.PageCut(), "table-limit",
         Fmt("%ld blocks in %ld chunks, next 0x%lx, table ", made, chunks, long(again)) +
             (unchanged ? "unchanged" : "changed") + (cutSeen ? ", cut reported" : ", cut not reported"));
}

void WindowRefill() {
  CHtmBlockStore s;
  s.Open();
  int32_t b = Child(s);
  s.SelectBlock(b);
  HtmTextUnit units[400];
  HtmCharAttr attrs[400];
  for (int i = 0; i < 400; ++i) {
    units[i] = HtmTextUnit('a' + i % 26);
    HtmRunAttrInit(&attrs[i]);
  }
  s.StoreRunText(1, 400, units, attrs, true);
  s.HtmTextCharAt(200);
  long at200 = long(s.TextWindow().First());
  s.HtmTextCharAt(3);
  long at3 = long(s.TextWindow().First());
  Report(at200 == 72 && at3 == 3, "window-refill", Fmt("position 200 from %ld, position 3 from %ld", at200, at3));
}

void LineOverwrite() {
  CHtmBlockStore s;
  s.Open();
  int32_t b = Child(s);
  s.SelectBlock(b);
  HtmLineRecord lines[100] = {};
  for (int i = 0; i < 100; ++i) lines[i].firstPos = i;
  s.InsertLines(0, 100, lines);
  s.GetLine(23);  // 23 - 8 = 15, 64 records: [15, 79)
  // A window [15, 40): cut it by an insert at 40 first.
  s.InsertLines(40, 1, lines);
  long f = long(s.LineWindow().First()), e = long(s.LineWindow().End());
  s.OverwriteLines(10, 10, lines);
  bool emptied = !s.LineWindow().Holds();
  s.GetLine(23);
  s.InsertLines(40, 1, lines);
  s.InsertLines(30, 1, lines);
  long f2 = long(s.LineWindow().First()), e2 = long(s.LineWindow().End());
  Report(f == 15 && e == 40 && emptied && f2 == 15 && e2 == 30, "line-overwrite",
         Fmt("window [%ld, %ld); overwrite [10, 20) ", f, e) + (emptied ? "emptied it" : "kept it") +
             Fmt("; insert at 30 left [%ld, %ld)", f2, e2));
}

void Vertical() {
  CHtmBlockStore s;
  s.Open();
  HtmBlockEntry e;
  HtmBlockEntryInit(&e);
  e.parent = s.Root();
  e.outer = {100, 200, 900, 800};
  HtmBlockState st{};
  st.vertical = 1;
  st.textLength = 1;
  int32_t b = s.NewBlock(e, &st);
  s.SelectBlock(b);
  POINT v = s.PointToView(10, 20);
  POINT back = s.PointToBlock(v.x, v.y);
  Report(v.x == 880 && v.y == 210 && back.x == 10 && back.y == 20, "vertical-point",
         Fmt("(10,20) -> (%ld,%ld) -> (%ld,%ld)", v.x, v.y, back.x, back.y));
}

// Once armed, inserts fail for attribute records (a cell's index of its record), to see the
// units taken back.
bool failAttrs = false;
DWORD FailAttrInsert(DWORD h, DWORD offset, DWORD n, const void* buf) {
  if (failAttrs && SunHandleSize(h) == sizeof(uint32_t)) return 0;
  return SunStoreInsert(h, offset, n, buf);
}

void Rollback() {
  HtmStoreCalls calls = *HtmDefaultStoreCalls();
  calls.insert = &FailAttrInsert;
  CHtmBlockStore s;
  s.Open(&calls);
  int32_t b = Child(s);
  s.SelectBlock(b);
  HtmTextUnit units[3] = {'x', 'y', 'z'};
  HtmCharAttr attrs[3];
  for (auto& a : attrs) HtmRunAttrInit(&a);
  failAttrs = true;
  bool stored = s.StoreRunText(1, 3, units, attrs, true);
  HtmBlockState st;
  s.ReadBlockState(b, &st);
  HtmTextUnit after = s.HtmTextCharAt(1);
  failAttrs = false;
  Report(!stored && st.textLength == 1 && after == 10, "run-rollback",
         Fmt("stored %ld, text length %ld, unit at 1 is %ld", stored, st.textLength, after));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "edges") != 0)) {
    std::fprintf(stderr, "usage: blockstore-probe [edges]\n");
    return 2;
  }
  if (!HtmDefaultStoreCalls()) {
    std::fprintf(stderr, "blockstore-probe: sundries32's store calls are missing\n");
    return 2;
  }
  TableLimit();
  WindowRefill();
  LineOverwrite();
  Vertical();
  Rollback();
  return failures ? 1 : 0;
}
