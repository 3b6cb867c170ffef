// The engine's context and commands: per sheet the body in segments with its controls, then the
// secondary texts in chunks.
#include <memory>
#include <new>

#include "com/com.h"
#include "com/owned.h"
#include "scrivseek.h"
#include "vessel/subengine.h"
#include "vessel/vessel.h"
#include "wordsplit/feeder.h"

namespace scrivseek {

namespace {

// The order in which the kinds are read.
constexpr int kReadOrder[10] = {1, 2, 3, 4, 5, 7, 9, 10, 6, 8};
// Secondary kinds in the order they are delivered, with their entry names.
struct Secondary {
  int kind;
  const char16_t* name;
};
constexpr Secondary kSecondary[7] = {{2, u"脚注ﾃｷｽﾄ"},
                                     {3, u"ﾚｲｱｳﾄ枠ﾃｷｽﾄ"},
                                     {4, u"ﾍﾟｰｼﾞ飾り"},
                                     {5, u"印刷ﾍｯﾀﾞ・ﾌｯﾀ"},
                                     {7, u"ﾍﾟｰｼﾞｽﾀｲﾙﾍｯﾀﾞ・ﾌｯﾀ"},
                                     {9, u"ﾏｰｸ見出し"},
                                     {10, u"文書ﾏｸﾛｽｸﾘﾌﾟﾄ"}};
constexpr size_t kChunk = 2048;
constexpr size_t kShortFootnote = 30;

struct Context {
  VesselHandle stream = VESSEL_NONE;
  IStorage* root = nullptr;
  std::vector<std::u16string> sheetNames;  // sheets 1..n under "ObjectSheets"/"DocSheet"
  size_t sheet = 0;
  bool openSheet = true;
  bool ended = false;
  bool controls = true;
  std::u16string texts[11];  // by reader kind
  std::unique_ptr<Segmenter> segmenter;
  bool bodyDone = false;
  bool done[7] = {};
  size_t offset[7] = {};
  std::u16string secondary[7];
  bool prepared[7] = {};
  bool paragraphReported = false, pageReported = false;
  std::u16string output;
  TextBlock* buffer = nullptr;

  ~Context() {
    if (root) root->Release();
  }
  size_t SheetCount() const { return 1 + sheetNames.size(); }
};

vessel::LiveContexts<Context> g_live;

int32_t Fail(VareStatus* status, int32_t code) { return vessel::VareRefuse(status, code); }

bool NameIs(const ConvFileKind* k, const char16_t* name) {
  if (!k) return false;
  std::u16string_view n(k->name, std::size(k->name));
  return n.substr(0, n.find(u'\0')) == name;
}

IStorage* OpenSub(IStorage* parent, const char16_t* name) {
  IStorage* s = nullptr;
  if (!parent || FAILED(parent->OpenStorage(reinterpret_cast<const WCHAR*>(name), nullptr,
                                            STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &s)))
    return nullptr;
  return s;
}

// The storage of a sheet (the caller releases it).
IStorage* SheetStorage(Context& c, size_t sheet) {
  if (sheet == 0) {
    c.root->AddRef();
    return c.root;
  }
  IStorage* objects = OpenSub(c.root, u"ObjectSheets");
  IStorage* docSheet = OpenSub(objects, u"DocSheet");
  IStorage* s = sheet <= c.sheetNames.size() ? OpenSub(docSheet, c.sheetNames[sheet - 1].c_str()) : nullptr;
  if (docSheet) docSheet->Release();
  if (objects) objects->Release();
  return s;
}

std::unique_ptr<Context> NewContext(VesselHandle* stream, const ConvFileKind* format) {
  std::unique_ptr<Context> c(new (std::nothrow) Context);
  if (!c || !stream) return nullptr;
  c->stream = *stream;
  c->controls = !NameIs(format, u"PL Ledgerwick");
  if (VesselStorageInterface(c->stream, 0, &c->root) < 0 || !c->root) return nullptr;
  IStorage* objects = OpenSub(c->root, u"ObjectSheets");
  IStorage* docSheet = OpenSub(objects, u"DocSheet");
  IEnumSTATSTG* list = nullptr;
  if (docSheet && SUCCEEDED(docSheet->EnumElements(0, nullptr, 0, &list))) {
    STATSTG st{};
    ULONG got = 0;
    while (list->Next(1, &st, &got) == S_OK && got == 1) {
      pel::com::UniqueTaskMem<OLECHAR> name(st.pwcsName);
      if (st.type == STGTY_STORAGE && name && name.get()[0])
        c->sheetNames.emplace_back(reinterpret_cast<const char16_t*>(name.get()));
    }
    list->Release();
  }
  if (docSheet) docSheet->Release();
  if (objects) objects->Release();
  return c;
}

// Reads the current sheet's streams; false when the sheet's storage cannot be opened.
bool OpenSheet(Context& c) {
  for (auto& t : c.texts) t.clear();
  c.segmenter.reset();
  c.bodyDone = false;
  for (int i = 0; i < 7; ++i) c.done[i] = false, c.offset[i] = 0, c.secondary[i].clear(), c.prepared[i] = false;
  c.paragraphReported = c.pageReported = false;
  c.openSheet = false;
  IStorage* s = SheetStorage(c, c.sheet);
  if (s) {
    for (int kind : kReadOrder)
      // A damaged kind stays empty and the others are still read; a foreign header ends the sheet.
      if (ReadKind(s, kind, &c.texts[kind]) == kReadBadHeader) break;  // it and the later kinds stay empty
    s->Release();
  }
  c.segmenter = std::make_unique<Segmenter>(&c.texts[1]);
  return s != nullptr;
}

void CloseSheet(Context& c) {
  for (auto& t : c.texts) t.clear(), t.shrink_to_fit();
  c.segmenter.reset();
}

// A secondary kind's text, or empty when it counts as empty.
const std::u16string& SecondaryText(Context& c, int index) {
  if (!c.prepared[index]) {
    const std::u16string& raw = c.texts[kSecondary[index].kind];
    std::u16string t = SegmentText(raw, 0, raw.size());
    if (kSecondary[index].kind == 2 && t.size() <= kShortFootnote) t.clear();
    if (kSecondary[index].kind == 4 && !t.empty()) t.pop_back();
    c.secondary[index] = std::move(t);
    c.prepared[index] = true;
  }
  return c.secondary[index];
}

// The next chunk of a secondary text: at most 2048 characters, cut after the last line break
// when the text goes on, line breaks removed.
std::u16string Chunk(const std::u16string& text, size_t* offset) {
  std::u16string_view rest = std::u16string_view(text).substr(*offset);
  std::u16string_view chunk = rest.substr(0, kChunk);
  if (chunk.size() < rest.size()) {
    size_t lf = chunk.rfind(u'\n');
    if (lf != std::u16string_view::npos) chunk = chunk.substr(0, lf + 1);
  }
  *offset += chunk.size();
  std::u16string out;
  for (char16_t ch : chunk)
    if (ch != u'\n') out.push_back(ch);
  return out;
}

class Writer {
 public:
  explicit Writer(std::u16string* out) : out_(out) {
    out_->assign(1, u'\0');
  }
  // A value keeps no NUL of its own (it would end the value early); past 65535 entries the
  // count cannot say more and the rest are left out.
  void Entry(std::u16string_view name, std::u16string_view value) {
    if ((*out_)[0] == 0xFFFF) return;
    out_->append(name).push_back(u'\0');
    out_->push_back(u'\0');
    out_->push_back(u'\x01');
    for (char16_t c : value)
      if (c) out_->push_back(c);
    out_->push_back(u'\0');
    ++(*out_)[0];
  }

 private:
  std::u16string* out_;
};

std::vector<Control> Controls(Context& c, const Segment& seg) {
  std::vector<Control> out;
  for (Control& k : SegmentControls(c.texts[1], seg.begin, seg.end, c.texts[6], c.texts[8])) {
    if (k.name == u"段落ｽﾀｲﾙ") {
      if (c.paragraphReported) continue;
      c.paragraphReported = true;
    }
    if (k.name == u"ﾍﾟｰｼﾞｽﾀｲﾙ") {
      if (c.pageReported) continue;
      c.pageReported = true;
    }
    for (char16_t& ch : k.value)
      if (ch == u'\r') ch = u'\n';
    out.push_back(std::move(k));
  }
  return out;
}

// One block into c.output; 0, or 2 at the end.
int32_t Produce(Context& c) {
  Writer out(&c.output);
  if (c.ended) return VARE_NO_MORE_BLOCKS;
  if (c.openSheet) OpenSheet(c);
  if (!c.bodyDone) {
    Segment seg{};
    if (c.segmenter->Next(&seg)) {
      out.Entry(kVareBodyTextHalf, SegmentText(c.texts[1], seg.begin, seg.end));
      if (c.controls)
        for (const Control& k : Controls(c, seg)) out.Entry(k.name, k.value);
      return VARE_BLOCK_READY;
    }
    c.bodyDone = true;
  }
  for (int i = 0; i < 7; ++i) {
    if (c.done[i]) continue;
    const std::u16string& text = SecondaryText(c, i);
    if (!text.empty()) out.Entry(kSecondary[i].name, Chunk(text, &c.offset[i]));
    if (c.offset[i] >= text.size()) c.done[i] = true;
    return VARE_BLOCK_READY;
  }
  CloseSheet(c);
  if (c.sheet + 1 < c.SheetCount()) {
    ++c.sheet;
    c.openSheet = true;
    return VARE_BLOCK_READY;
  }
  c.ended = true;
  return VARE_NO_MORE_BLOCKS;
}

int32_t ListFormats(VareParams* p, VareStatus* status) {
  if (!p->list.formatList) return Fail(status, VARE_E_STATE);
  *p->list.formatList = nullptr;
  static constexpr struct {
    const char16_t* name;
    uint16_t major, minor;
  } kRows[] = {{u"PL Scrivlet", 8, 1}, {u"PL Scrivlet", 8, 0}, {u"PL Scrivlet", 7, 0}, {u"PL Ledgerwick", 2, 0}};
  void* list = nullptr;
  if (VesselCreateValue(1, VESSEL_LST, 4, &list) < 0) return Fail(status, VARE_E_MEMORY);
  auto* l = static_cast<VesselList*>(list);
  l->count = 0;  // counts the elements made so far, 4 at the end
  for (const auto& row : kRows) {
    void* v = nullptr;
    if (VesselCreateValue(1, VESSEL_VFK, 0, &v) < 0) {
      VesselFreeValue(list);
      return Fail(status, VARE_E_MEMORY);
    }
    auto* k = static_cast<ConvFileKind*>(v);
    k->kind = 16;
    k->cls = 18;
    std::char_traits<char16_t>::copy(k->name, row.name, std::char_traits<char16_t>::length(row.name) + 1);
    k->major = row.major;
    k->minor = row.minor;
    VesselListItems(l)[l->count++] = v;
  }
  *p->list.formatList = l;
  return 0;
}

int32_t Open(VareParams* p, VareStatus* status) {
  if (p->open.streamCount == 0 || !p->open.stream) return Fail(status, VARE_E_STATE);
  std::unique_ptr<Context> c = NewContext(p->open.stream, p->open.format);
  if (!c) return Fail(status, VARE_E_CANNOT_OPEN);
  g_live.Add(c.get());
  p->open.context = c.release();
  p->open.position = 0;
  return 0;
}

int32_t Next(VareParams* p, VareStatus* status) {
  Context* c = g_live.Find(p->next.context);
  if (!c) return Fail(status, VARE_E_STATE);
  p->next.position = 0;
  p->next.bufferCount = 0;
  p->next.buffers = nullptr;
  if (!(p->next.mode & VARE_MODE_BODY)) {
    Writer empty(&c->output);
    return VARE_NO_MORE_BLOCKS;
  }
  int32_t r = Produce(*c);
  if (r == VARE_BLOCK_READY) {
    c->buffer = c->output.data();
    p->next.bufferCount = 1;
    p->next.buffers = &c->buffer;
  }
  return r;
}

int32_t Close(VareParams* p, VareStatus* status) {
  Context* c = g_live.Take(p->close.context);
  if (!c) return Fail(status, VARE_E_STATE);
  delete c;
  p->close.context = nullptr;
  return 0;
}

// Whether the rule has a condition on the element other than a text condition.
bool PresenceOnly(WsMatcher* m, int32_t rule, int32_t element) {
  const WsConditionList* list = WsRuleConditions(m, rule);
  for (int32_t i = 0; list && i < list->count; ++i)
    if (list->item[i].element == element && !(list->item[i].flags & WS_COND_IGNORE) &&
        !(list->item[i].flags & (WS_COND_TEXT | WS_COND_PHRASE)))
      return true;
  return false;
}

using Fed = wordsplit::Feeder;

// Feeds one sheet; false when feeding failed. *decided is set by the first verdict.
bool FeedSheet(Context& c, Fed& feeder, bool bound, bool* decided) {
  auto feedIn = [&](std::u16string_view name, std::u16string_view text, bool markable) -> bool {
    int32_t element = 0;
    int32_t sub = bound && c.controls ? feeder.OpenFor(name, &element) : 0;
    if (sub) {
      if ((markable || text.empty()) && PresenceOnly(feeder.matcher(), feeder.rule(), element))
        WsMarkElement(feeder.matcher(), feeder.rule(), element, 0, 1, 0, 0);
      if (!text.empty()) {
        Fed::Fed f = feeder.Segment(sub, element, text);
        if (f == Fed::kDecided) *decided = true;
      }
      WsCloseElement(feeder.matcher(), sub);
    }
    return true;
  };
  for (int i = 0; i < 7 && !*decided; ++i) {
    const std::u16string& text = SecondaryText(c, i);
    if (text.empty()) continue;
    feedIn(kSecondary[i].name, text, kSecondary[i].kind == 2 || kSecondary[i].kind == 3);
    if (*decided) break;
    Fed::Fed f = feeder.Segment(feeder.rule(), 0, text);
    if (f == Fed::kFailed) return false;
    if (f == Fed::kDecided) *decided = true;
  }
  Segment seg{};
  while (!*decided && c.segmenter->Next(&seg)) {
    Fed::Fed f = feeder.Segment(feeder.rule(), 0, SegmentText(c.texts[1], seg.begin, seg.end));
    if (f == Fed::kFailed) return false;
    if (f == Fed::kDecided) *decided = true;
    if (c.controls && bound)
      for (const Control& k : Controls(c, seg))
        if (!*decided) feedIn(k.name, k.value, true);
  }
  return true;
}

int32_t SearchOnce(VareParams* p, VareStatus* status) {
  if (p->once.streamCount == 0 || !p->once.stream || !p->once.matcher || !p->once.rule)
    return Fail(status, VARE_E_STATE);
  Fed feeder(*static_cast<WsMatcher**>(p->once.matcher), *p->once.rule);
  std::unique_ptr<Context> c = NewContext(p->once.stream, p->once.format);
  if (!c) return Fail(status, VARE_E_CANNOT_OPEN);
  bool bound = feeder.Bound(), decided = false;
  int32_t result = 0;
  for (c->sheet = 0; c->sheet < c->SheetCount() && !decided; ++c->sheet) {
    if (!OpenSheet(*c)) {
      result = Fail(status, VARE_E_CANNOT_OPEN);
      continue;
    }
    result = FeedSheet(*c, feeder, bound, &decided) ? 0 : Fail(status, VARE_E_DAMAGED);
    CloseSheet(*c);
  }
  if (!decided) feeder.Finish();
  return result;
}

}  // namespace

int32_t Call(int32_t command, VareParams* p, VareStatus* status) {
  static const vessel::SubEngineCommands kCommands = {
      .listFormats = ListFormats, .open = Open, .next = Next, .close = Close, .searchOnce = SearchOnce};
  return vessel::RunCommand(kCommands, command, p, status);
}

}  // namespace scrivseek
