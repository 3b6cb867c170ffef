#include "notelinks.h"

#include <string>

#include "docconv/docconv.h"
#include "sundries32/sundries32.h"
#include "wordconverter.h"

namespace docconv {

namespace {

void Be(std::string* out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out->push_back(char(v >> (8 * i)));
}

// The mark the run output opens at a note reference, as its words stand in the written text.
constexpr uint16_t kNoteMark[5] = {28, 0, 13, 0, 14};

}  // namespace

int32_t CFootnoteLinkTable::SetLink(uint16_t index, uint32_t nextPrevious, uint32_t position, uint32_t value4,
                                    uint32_t values5to7, uint32_t values8and9, uint32_t values10and11,
                                    uint32_t value12) {
  Item item{};
  item.index = index;
  item.link.next = uint16_t(nextPrevious);
  item.link.previous = uint16_t(nextPrevious >> 16);
  item.link.position = position;
  item.link.value4 = value4;
  item.link.value5 = uint8_t(values5to7);
  item.link.value6 = uint8_t(values5to7 >> 8);
  item.link.values[0] = uint16_t(values5to7 >> 16);
  item.link.values[1] = uint16_t(values8and9);
  item.link.values[2] = uint16_t(values8and9 >> 16);
  item.link.values[3] = uint16_t(values10and11);
  item.link.values[4] = uint16_t(values10and11 >> 16);
  item.link.values[5] = uint16_t(value12);
  return items.InsertOrReplace(item);
}

int32_t CFootnoteLinkTable::Write(VesselHandle storage) const {
  const uint32_t n = items.count;
  if (n == 0) return 0;
  std::string b;
  Be(&b, 1, 2);
  Be(&b, 1, 2);
  Be(&b, 30 * n + 14, 4);
  Be(&b, n, 2);
  for (uint32_t i = 0; i < n; ++i) {
    const Item& item = items.items[i];
    const Link& l = item.link;
    Be(&b, item.index, 2);
    Be(&b, 26, 2);
    Be(&b, i + 1 == n ? 0xFFFF : l.next, 2);
    Be(&b, l.previous, 2);
    Be(&b, l.position, 4);
    Be(&b, l.value4, 4);
    b.push_back(char(l.value5));
    b.push_back(char(l.value6));
    for (uint16_t v : l.values) Be(&b, v, 2);
  }
  Be(&b, 0xFFFF, 2);
  Be(&b, 0, 2);
  VesselHandle stream = VESSEL_NONE;
  if (int32_t r = Stg_OpenStreamMode1(storage, u"FootnoteLink", &stream); r < 0) return r;
  int32_t r = Stg_Write(stream, b.data(), uint32_t(b.size()));
  Stg_ReleaseStream(stream);
  return r;
}

void FilterAnnotationText(const char16_t* chars, uint32_t count, char16_t* out, uint32_t* written, uint8_t* inCode) {
  for (uint32_t i = 0; i < count; ++i) {
    const char16_t c = chars[i];
    if (c == 19) {
      *inCode = 1;
    } else if (c == 20 || c == 21) {
      *inCode = 0;
    } else if (*inCode) {
      continue;
    } else if (c == 7 || (c >= 11 && c <= 14)) {
      out[(*written)++] = 13;
      out[(*written)++] = 10;
    } else if (c >= 32) {
      out[(*written)++] = c;
    }
  }
}

int32_t CWordConverter::ConvertFootnoteLinks(VesselHandle destination, uint32_t notes) {
  CFootnoteLinkTable table;
  table.Init();
  VesselHandle stream = VESSEL_NONE;
  if (int32_t r = Stg_OpenStreamMode3(destination, u"DocumentText", &stream); r < 0) return r;
  uint8_t head[4] = {};
  uint32_t size = 0;
  int32_t r = Stg_QueryInfo(stream, &size);
  if (r >= 0) r = Stg_Seek(stream, 0, 28);
  if (r >= 0) r = Stg_Read(stream, head, 4);
  const uint32_t n = uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
  // The count is our own, but the text is read only as far as the stream holds it.
  if (r >= 0 && (size < 32 || n > (size - 32) / 2)) r = DOCCONV_E_INCONSISTENT;
  CVesselBuffer<uint8_t> text;
  if (r >= 0 && n) r = text.Reserve(2 * n);
  if (r >= 0 && n) r = Stg_Read(stream, text.items, 2 * n);
  Stg_ReleaseStream(stream);
  auto word = [&](uint32_t i) { return uint16_t(text.items[2 * i] << 8 | text.items[2 * i + 1]); };
  uint32_t j = 0;
  for (uint32_t i = 0; r >= 0 && j < notes && n >= 5 && i <= n - 5; ++i) {
    uint32_t k = 0;
    while (k < 5 && word(i + k) == kNoteMark[k]) ++k;
    if (k < 5) continue;
    const bool more = notes > 1;
    const uint16_t next = uint16_t(more && j + 1 == notes ? 0xFFFF : j + 1);
    const uint16_t previous = uint16_t(j == 0 ? 0xFFFF : j - 1);
    const uint16_t value7 = more ? next : 0xFFFF;
    r = table.SetLink(uint16_t(j), uint32_t(previous) << 16 | next, i, 0xFFFFFFFFu, uint32_t(value7) << 16 | 1,
                      uint32_t(j + 1) << 16 | previous, uint32_t(j) << 16, 0xFFFF);
    ++j;
  }
  if (r >= 0) r = table.Write(destination);
  table.Free();
  return r;
}

int32_t CWordConverter::ExtractAnnotationText(uint32_t firstCp, uint32_t endCp, char16_t** text, uint32_t* length) {
  *text = nullptr;
  *length = 0;
  char16_t* out = nullptr;
  if (int32_t r = Val_CreateWideString(endCp > firstCp ? endCp - firstCp : 0, &out); r < 0) return r;
  uint32_t capacity = endCp > firstCp ? endCp - firstCp : 0, written = 0;
  uint8_t inCode = 0;
  int32_t r = 0;
  for (uint32_t cp = firstCp; cp < endCp && r >= 0;) {
    void* raw = nullptr;
    TextRun run{};
    if (cp > 0x7FFFFFFF || (r = m_reader.ReadRunText(int32_t(cp), &raw, &run)) < 0) {
      if (r >= 0) r = DOCCONV_E_INCONSISTENT;
      break;
    }
    char16_t* chars = static_cast<char16_t*>(raw);
    char16_t* converted = nullptr;
    if (!run.is16bit) {
      uint8_t* bytes = static_cast<uint8_t*>(raw);
      if ((r = Val_CreateWideString(run.cch + 1, &converted)) >= 0) {
        NormalizeNarrowRun(bytes, run.cch);
        if (run.cch && SunSjisToWide(reinterpret_cast<const char*>(bytes), int(run.cch),
                                     reinterpret_cast<WCHAR*>(converted), int(run.cch), 0) <= 0)
          r = DOCCONV_E_INCONSISTENT;
      }
      chars = converted;
    }
    if (r >= 0) {
      // Room for what is kept: each mark below 32 may become two characters.
      uint64_t need = uint64_t(written) + run.cch;
      for (uint32_t i = 0; i < run.cch; ++i) need += chars[i] < 32;
      if (need > 0x7FFFFFFF) r = DOCCONV_E_INCONSISTENT;
      if (r >= 0 && need > capacity) {
        void* v = out;
        if ((r = Val_Resize(&v, uint32_t(need) * 2)) >= 0) out = static_cast<char16_t*>(v), capacity = uint32_t(need);
      }
      if (r >= 0) FilterAnnotationText(chars, run.cch, out, &written, &inCode);
    }
    if (converted) Val_Free(converted);
    Val_Free(raw);
    cp += run.cch ? run.cch : 1;
  }
  if (r < 0) {
    Val_Free(out);
    return r;
  }
  *text = out;
  *length = written;
  return 0;
}

}  // namespace docconv
