#include "qvkit/qvdlgtmpl.h"

#include <cstring>

#include "user/dialogs.h"

namespace {

struct Cursor {
  const BYTE* p;
  const BYTE* end;
  bool ok = true;
  template <class T>
  T Get() {
    T v{};
    if (!ok || static_cast<size_t>(end - p) < sizeof v) {
      ok = false;
      return v;
    }
    memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
  }
  const BYTE* Entry() {
    const BYTE* at = p;
    size_t n = ok ? QvTemplateEntrySize(p, end) : 0;
    if (!n) {
      ok = false;
      return nullptr;
    }
    p += n;
    return at;
  }
};

WORD Word(const BYTE* p) {
  WORD w;
  memcpy(&w, p, 2);
  return w;
}

void Put(std::vector<BYTE>* out, const void* p, size_t n) {
  auto* b = static_cast<const BYTE*>(p);
  out->insert(out->end(), b, b + n);
}
template <class T>
void Put(std::vector<BYTE>* out, T v) {
  Put(out, &v, sizeof v);
}
void PutEntry(std::vector<BYTE>* out, const BYTE* entry) {
  // The reader checked every entry, so its length is known to fit.
  Put(out, entry, QvTemplateEntrySize(entry, entry + 0x20000));
}
void Align(std::vector<BYTE>* out, size_t base) {
  while ((out->size() - base) % 4) out->push_back(0);
}

}  // namespace

size_t QvTemplateEntrySize(const BYTE* entry, const BYTE* end) {
  if (!entry || end - entry < 2) return 0;
  if (Word(entry) == 0xFFFF) return end - entry >= 4 ? 4 : 0;
  for (const BYTE* p = entry; end - p >= 2; p += 2)
    if (Word(p) == 0) return static_cast<size_t>(p - entry) + 2;
  return 0;
}

std::u16string QvTemplateEntryText(const BYTE* entry) {
  std::u16string s;
  if (!entry || Word(entry) == 0xFFFF) return s;
  for (const BYTE* p = entry; Word(p); p += 2) s.push_back(static_cast<char16_t>(Word(p)));
  return s;
}

WORD QvTemplateEntryOrdinal(const BYTE* entry) { return entry && Word(entry) == 0xFFFF ? Word(entry + 2) : 0; }

bool QvReadTemplateHeader(const void* tmpl, size_t size, QvDlgTemplateHeader* out) {
  if (!tmpl || !out || size < 18) return false;
  QvDlgTemplateHeader h;
  h.tmpl = static_cast<const BYTE*>(tmpl);
  h.end = h.tmpl + size;
  Cursor c{h.tmpl, h.end};
  h.extended = Word(h.tmpl + 2) == 0xFFFF;
  if (h.extended) {
    h.version = c.Get<WORD>();
    h.signature = c.Get<WORD>();
    h.helpId = c.Get<DWORD>();
    h.exStyle = c.Get<DWORD>();
    h.style = c.Get<DWORD>();
  } else {
    h.style = c.Get<DWORD>();
    h.exStyle = c.Get<DWORD>();
  }
  h.count = c.Get<WORD>();
  h.x = c.Get<short>();
  h.y = c.Get<short>();
  h.cx = c.Get<short>();
  h.cy = c.Get<short>();
  h.menu = c.Entry();
  h.cls = c.Entry();
  h.title = c.Entry();
  if (h.style & DS_SETFONT) {
    h.font = c.p;
    c.Get<WORD>();
    if (h.extended) c.Get<WORD>(), c.Get<BYTE>(), c.Get<BYTE>();
    if (!c.ok) return false;
    h.face = c.p;
    if (!c.Entry() || QvTemplateEntryOrdinal(h.face)) return false;
  }
  if (!c.ok) return false;
  size_t used = static_cast<size_t>(c.p - h.tmpl);
  h.size = static_cast<DWORD>((used + 3) & ~size_t(3));
  h.firstItem = h.tmpl + h.size;
  if (h.count && h.size > size) return false;
  *out = h;
  return true;
}

bool QvReadTemplateItem(const QvDlgTemplateHeader& header, const BYTE* at, QvDlgTemplateItem* out) {
  if (!at || at < header.tmpl || at > header.end) return false;
  QvDlgTemplateItem it;
  it.source = at;
  it.extended = header.extended;
  Cursor c{at, header.end};
  if (header.extended) {
    it.helpId = c.Get<DWORD>();
    it.exStyle = c.Get<DWORD>();
    it.style = c.Get<DWORD>();
  } else {
    it.style = c.Get<DWORD>();
    it.exStyle = c.Get<DWORD>();
  }
  it.x = c.Get<short>();
  it.y = c.Get<short>();
  it.cx = c.Get<short>();
  it.cy = c.Get<short>();
  it.id = header.extended ? c.Get<DWORD>() : c.Get<WORD>();
  it.cls = c.Entry();
  it.title = c.Entry();
  it.dataLength = c.Get<WORD>();
  if (!c.ok || static_cast<size_t>(header.end - c.p) < it.dataLength) return false;
  if (it.dataLength) it.data = c.p;
  c.p += it.dataLength;
  size_t used = static_cast<size_t>(c.p - at);
  it.size = static_cast<DWORD>((used + 3) & ~size_t(3));
  it.padding = static_cast<DWORD>(it.size - used);
  *out = std::move(it);
  return true;
}

bool QvReadTemplateItems(const QvDlgTemplateHeader& header, std::vector<QvDlgTemplateItem>* out) {
  std::vector<QvDlgTemplateItem> items;
  const BYTE* at = header.firstItem;
  for (WORD i = 0; i < header.count; ++i) {
    QvDlgTemplateItem it;
    if (!QvReadTemplateItem(header, at, &it)) return false;
    at += it.size;
    items.push_back(std::move(it));
  }
  *out = std::move(items);
  return true;
}

size_t QvTemplateSize(const QvDlgTemplateHeader& header, const std::vector<QvDlgTemplateItem>& items) {
  size_t n = header.size;
  for (auto& it : items) n += it.size;
  return n;
}

DWORD QvWriteTemplateHeader(const QvDlgTemplateHeader& h, std::vector<BYTE>* out) {
  size_t base = out->size();
  if (h.extended) {
    Put(out, h.version);
    Put(out, h.signature);
    Put(out, h.helpId);
    Put(out, h.exStyle);
    Put(out, h.style);
  } else {
    Put(out, h.style);
    Put(out, h.exStyle);
  }
  Put(out, h.count);
  Put(out, h.x);
  Put(out, h.y);
  Put(out, h.cx);
  Put(out, h.cy);
  PutEntry(out, h.menu);
  PutEntry(out, h.cls);
  PutEntry(out, h.title);
  if ((h.style & DS_SETFONT) && h.font) {
    Put(out, h.font, h.extended ? 6 : 2);
    PutEntry(out, h.face);
  }
  Align(out, base);
  return h.size;
}

DWORD QvWriteTemplateItem(const QvDlgTemplateItem& it, std::vector<BYTE>* out) {
  if (!it.size) return 0;
  size_t base = out->size();
  if (it.extended) {
    Put(out, it.helpId);
    Put(out, it.exStyle);
    Put(out, it.style);
  } else {
    Put(out, it.style);
    Put(out, it.exStyle);
  }
  Put(out, it.x);
  Put(out, it.y);
  Put(out, it.cx);
  Put(out, it.cy);
  if (it.extended) Put(out, it.id);
  else Put(out, static_cast<WORD>(it.id));
  PutEntry(out, it.cls);
  PutEntry(out, it.title);
  Put(out, it.dataLength);
  if (it.dataLength) Put(out, it.data, it.dataLength);
  Align(out, base);
  return static_cast<DWORD>(out->size() - base);
}

std::vector<BYTE> QvTemplateWithFont(const QvDlgTemplateHeader& header, const std::vector<QvDlgTemplateItem>& items,
                                     const std::u16string& face, WORD points) {
  std::vector<BYTE> faceEntry((face.size() + 1) * 2, 0);
  memcpy(faceEntry.data(), face.data(), face.size() * 2);
  BYTE font[6] = {};
  if (header.font) memcpy(font, header.font, header.extended ? 6 : 2);
  memcpy(font, &points, 2);
  if (header.extended && !header.font) font[2] = 0x90, font[3] = 1, font[5] = 1;  // weight 400, default set
  QvDlgTemplateHeader h = header;
  h.style |= DS_SETFONT;
  h.font = font;
  h.face = faceEntry.data();
  std::vector<BYTE> out;
  QvWriteTemplateHeader(h, &out);
  while (out.size() % 4) out.push_back(0);
  for (auto& it : items) QvWriteTemplateItem(it, &out);
  return out;
}
