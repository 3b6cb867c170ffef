/*
 * Extracts the text of a "PP40" stream as lines ended by CR LF and hands it to a sink. Convert
 * reads the header and the directory first, because FieldIndex and ListStart check and resolve
 * indexes against them. From the document object it follows index fields to four text lists, then
 * goes through the slides and the lists of their parts. The first failing read or write ends the
 * run with its code; text written until then has already gone to the sink.
 */
#include <cstring>
#include <new>

#include "com/errors.h"
#include "framekit/framekit.h"
#include "slideconv/slideconv.h"
#include "textconv.h"

namespace slideconv {

CPp4TextConverter::CPp4TextConverter() {
  try {
    // The storage comes from framekit's allocator, so the destructor has to call ~CConvHelper
    // itself and then Release; a plain delete would not match.
    helper_ = new (framekit::Allocate(sizeof(CConvHelper))) CConvHelper;
  } catch (const framekit::Exception&) {
    g_outOfMemory = 1;
  }
}

CPp4TextConverter::~CPp4TextConverter() {
  if (helper_) {
    helper_->~CConvHelper();
    framekit::Release(helper_);
  }
}

int32_t CPp4TextConverter::Run(VesselHandle source, VesselHandle destination) {
  std::string bytes;
  if (int32_t r = LoadStream(source, "PP40", &bytes); r < 0) return r;
  StreamSink sink(destination);
  return Convert(bytes, sink);
}

// The object with directory index `index`: its first `size` bytes.
int32_t CPp4TextConverter::Object(MemStream& s, uint32_t index, void* out, uint32_t size) {
  uint64_t offset = 0;
  if (int32_t r = ListStart(index, &offset); r < 0) return r;
  return s.ReadAt(offset, out, size);
}

// The index is stored even when it is refused. The caller must see to it that `object` holds four
// bytes from `offset` on.
int32_t CPp4TextConverter::FieldIndex(const uint8_t* object, uint32_t offset, uint32_t* index) const {
  *index = Get32(object + offset);
  return *index < entries_ ? 0 : SLIDECONV_E_FORMAT;
}

// An index the directory does not hold is refused rather than read past the directory.
int32_t CPp4TextConverter::ListStart(uint32_t index, uint64_t* start) const {
  // An entry is 8 bytes, a length and then an offset, so the offset of entry 3 lies at byte 28.
  if (index >= entries_) return SLIDECONV_E_FORMAT;
  *start = Get32(directory_.data() + 8 * size_t(index) + 4);
  return 0;
}

int32_t CPp4TextConverter::ReadBlockText(MemStream& s, uint64_t position, uint32_t n, std::string* out) {
  out->clear();
  // Subtracting from the size instead of adding to the position keeps a huge n from wrapping past
  // the check.
  if (position > s.size() || n > s.size() - position) return STG_E_READFAULT;
  const uint8_t* p = s.data() + position;
  out->reserve(size_t(n) + 10);
  // The extra round at k == n adds the closing line break without reading p[n]: "A\rB" becomes
  // "A\r\nB\r\n", and an empty block a lone "\r\n".
  for (uint32_t k = 0; k <= n; ++k) {
    if (k == n || p[k] == '\r' || p[k] == '\v')
      *out += "\r\n";
    else
      *out += char(p[k]);
  }
  // What follows a NUL is not written.
  out->resize(strnlen(out->data(), out->size()));
  return 0;
}

int32_t CPp4TextConverter::WriteSeparateBlock(TextSink& sink, MemStream& s, uint64_t position) {
  uint8_t block[62];
  uint32_t size = BlockRecordSize();
  if (int32_t r = s.ReadAt(position, block, size); r < 0) return r;
  uint32_t n = Get32(block + size - 4);
  std::string text;
  if (int32_t r = ReadBlockText(s, position + size, n, &text); r < 0) return r;
  return sink.Write(text.data(), uint32_t(text.size()));
}

// Each round takes a record, its n text bytes, a skip to the next byte 12 and two tables. `start`
// is the list's own start, whose 14-byte head is stepped over here.
int32_t CPp4TextConverter::WriteTextBlocks(TextSink& sink, MemStream& s, uint64_t start, uint64_t end, Rule rule) {
  uint32_t size = BlockRecordSize();
  for (uint64_t p = start + 14; p < end;) {
    uint8_t block[62];
    if (int32_t r = s.ReadAt(p, block, size); r < 0) return r;
    p += size;
    uint32_t n = Get32(block + size - 4);
    bool write = true;
    if (variant_ == 102 && rule == kSlide) write = n != 0;
    if (variant_ == 102 && rule == kSecondPart) write = block[2] == 0x32 && n != 0;
    if (write) {
      std::string text;
      if (int32_t r = ReadBlockText(s, p, n, &text); r < 0) return r;
      if (int32_t r = sink.Write(text.data(), uint32_t(text.size())); r < 0) return r;
    }
    p += n;
    for (;;) {
      if (p >= s.size()) return STG_E_READFAULT;  // the stream ends before the block's end mark
      if (s.data()[p] == 12) break;
      ++p;
    }
    // A second part may end right at the mark; its last block then has no tables to read.
    if (rule == kSecondPart && p >= end) break;
    for (int table = 0; table < 2; ++table) {
      uint8_t head[12];
      if (int32_t r = s.ReadAt(p, head, 12); r < 0) return r;
      // The mark is not stepped over, so it is the first byte of the first table's head. A count
      // of 3 and a size of 6 give 12 + 18 = 30 bytes.
      p += 12 + uint64_t(Get16(head + 6)) * Get32(head + 8);
    }
  }
  return 0;
}

int32_t CPp4TextConverter::Convert(const std::string& stream, TextSink& sink) {
  MemStream s(stream);
  if (int32_t r = s.ReadAt(0, header_, 28); r < 0) return r;
  variant_ = Get16(header_ + 20);
  entries_ = Get16(header_ + 12);
  // The spare entry keeps the buffer from being empty when the directory has no entries.
  directory_.assign(8 * (size_t(entries_) + 1), 0);
  if (int32_t r = s.ReadAt(Get32(header_ + 8), directory_.data(), 8 * uint64_t(entries_)); r < 0) return r;
  uint8_t document[146];
  if (int32_t r = Object(s, Get16(header_ + 22), document, 146); r < 0) return r;

  // One 16-byte object after another along a path of index fields, ending at a text list.
  auto follow = [&](const uint8_t* from, const uint32_t (&offsets)[2], uint32_t* list) -> int32_t {
    // `object` is the caller's bytes at first and `buffer` afterwards, so offsets after the first
    // must stay at 12 or below. For {42, 8}, document byte 42 leads to one object, its byte 8 to a
    // second, and that one's byte 0 gives the list.
    const uint8_t* object = from;
    uint8_t buffer[16];
    for (uint32_t offset : offsets) {
      uint32_t index = 0;
      if (int32_t r = FieldIndex(object, offset, &index); r < 0) return r;
      if (int32_t r = Object(s, index, buffer, 16); r < 0) return r;
      object = buffer;
    }
    return FieldIndex(object, 0, list);
  };
  auto writeList = [&](uint32_t list, Rule rule, bool lengthFromDirectory) -> int32_t {
    uint64_t start = 0;
    if (int32_t r = ListStart(list, &start); r < 0) return r;
    uint8_t head[14];
    if (int32_t r = s.ReadAt(start, head, 14); r < 0) return r;
    uint64_t length = lengthFromDirectory ? (Get32(directory_.data() + 8 * size_t(list)) & 0x7FFFFFFFu) : Get32(head + 10);
    // The two separate blocks are placed relative to the list's start, with 0 for none, and come
    // out before the ordinary blocks.
    if (rule == kSlide) {
      if (uint32_t first = Get32(head); first != 0)
        if (int32_t r = WriteSeparateBlock(sink, s, start + first); r < 0) return r;
      if (uint32_t second = Get32(head + 4); second != 0)
        if (int32_t r = WriteSeparateBlock(sink, s, start + second); r < 0) return r;
    }
    return WriteTextBlocks(sink, s, start, start + length, rule);
  };

  static constexpr uint32_t paths[4][2] = {{42, 8}, {42, 12}, {46, 12}, {38, 12}};
  for (const auto& path : paths) {
    uint32_t list = 0;
    if (int32_t r = follow(document, path, &list); r < 0) return r;
    if (int32_t r = writeList(list, kPlain, false); r < 0) return r;
  }

  uint32_t index = 0;
  uint8_t h[22];
  if (int32_t r = FieldIndex(document, 34, &index); r < 0) return r;
  if (int32_t r = Object(s, index, h, 22); r < 0) return r;
  if (int32_t r = FieldIndex(h, 6, &index); r < 0) return r;
  uint64_t slideList = 0;
  if (int32_t r = ListStart(index, &slideList); r < 0) return r;
  uint8_t head[32];
  if (int32_t r = s.ReadAt(slideList, head, 32); r < 0) return r;
  uint16_t count = Get16(head);
  std::vector<uint8_t> entries(16 * (size_t(count) + 1), 0);
  if (int32_t r = s.ReadAt(slideList + 16, entries.data(), 16 * uint64_t(count)); r < 0) return r;
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t slide[34];
    if (int32_t r = FieldIndex(entries.data() + 16 * size_t(i), 12, &index); r < 0) return r;
    if (int32_t r = Object(s, index, slide, 34); r < 0) return r;
    for (uint32_t part : {8u, 12u}) {
      uint32_t partIndex = Get32(slide + part);
      // A zero field means the slide lacks this part, so it is passed over and not looked up as
      // entry 0.
      if (partIndex == 0) continue;
      uint8_t partObject[38];
      if (int32_t r = FieldIndex(slide, part, &partIndex); r < 0) return r;
      if (int32_t r = Object(s, partIndex, partObject, 38); r < 0) return r;
      uint32_t list = 0;
      if (int32_t r = FieldIndex(partObject, 0, &list); r < 0) return r;
      if (int32_t r = writeList(list, part == 8 ? kSlide : kSecondPart, part == 12); r < 0) return r;
    }
  }
  return 0;
}

}  // namespace slideconv
