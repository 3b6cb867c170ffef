/*
 * Gathers the embedded objects of a conversion in two tables and writes them out together as the
 * "EmbedItems" storage. AddInfo enters a frame and hands back the number under which
 * SetPictureItem and SetObjectItem file their data; each of these fills its own half of the same
 * item, in either order. Both copy the bytes they are given, and the item table owns the copies
 * until FreeAll. Write puts out the information entries first and then one storage per item,
 * stopping at the first negative result.
 */
#include "embedded.h"

#include <cstring>
#include <string>

#include "com/errors.h"
#include "com/guid.h"
#include "com/storage.h"
#include "values.h"

namespace docconv {

namespace {

// E_FAIL as a signed value, so that it tests negative like the storage results.
constexpr int32_t kFail = int32_t(0x80004005);
// The class of a picture item's storage.
constexpr GUID kPictureClass = {0xC1D69033, 0x0852, 0x11CF, {0x96, 0xE0, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4}};

// Little-endian fields gathered before one write.
struct Fields {
  // Fields are appended byte by byte, low byte first, so the layout does not depend on the host:
  // U32(0x00010004) gives 04 00 01 00. The order of the chained calls is the order in the stream.
  std::string bytes;
  Fields& U8(uint8_t v) {
    bytes.push_back(char(v));
    return *this;
  }
  Fields& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
  Fields& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
  Fields& Zeros(size_t n) {
    bytes.append(n, '\0');
    return *this;
  }
  Fields& Raw(const void* p, size_t n) {
    bytes.append(static_cast<const char*>(p), n);
    return *this;
  }
  int32_t WriteTo(VesselHandle stream) const { return Stg_Write(stream, bytes.data(), uint32_t(bytes.size())); }
};

// Counts UTF-16 units, not bytes, and reads no further than `most`; a null pointer counts as
// empty.
size_t Length16(const char16_t* s, size_t most) {
  size_t n = 0;
  while (s && n < most && s[n]) ++n;
  return n;
}

// Having nothing to copy is a success with a null *out, so callers look at the pointer and not
// only at the result. kContentsWithoutBytes is a marker, never a size to allocate.
int32_t CopyBytes(const void* bytes, uint32_t length, void** out) {
  *out = nullptr;
  if (!bytes || length == 0 || length == kContentsWithoutBytes) return 0;
  if (int32_t r = Val_CreateBytes(length, out); r < 0) return r;
  std::memcpy(*out, bytes, length);
  return 0;
}

}  // namespace

int32_t CEmbeddedObjects::AddInfo(int32_t frame, const EmbedFrame& v, const char16_t* className, int32_t kind,
                                  bool isObject, uint32_t* n) {
  Info info{};
  info.key = frame;
  info.valueA = v.valueA;
  info.valueB = v.valueB;
  // Frame 0 gets number 1 and so ends up in "Embedding 1".
  info.n = uint32_t(frame) + 1;
  // A reference size of 0 tells nothing: the frame is then the object's own size.
  info.hScale = v.referenceWidth ? v.width * 1000u / v.referenceWidth : 1000;
  // Scales are in thousandths: a height of 3000 against a reference of 2000 gives 1500, and 1000
  // means unscaled. The division drops any remainder.
  info.vScale = v.referenceHeight ? v.height * 1000u / v.referenceHeight : 1000;
  info.flags = !isObject ? 1 : kind == 2 ? 64 : kind == 3 ? 32 : 1;
  // The limit of 1023 leaves the last unit of the zero-filled name as its terminator.
  size_t chars = Length16(className, 1023);
  std::memcpy(info.name, className ? className : u"", chars * 2);
  // A length in bytes that includes the terminator: "abc" gives 2 * (3 + 1) = 8. An empty name
  // gives 0, and then not even a terminator is written.
  info.nameLength = chars ? uint32_t(2 * (chars + 1)) : 0;
  info.frame = uint32_t(frame);
  info.width = v.width;
  info.height = v.height;
  info.frameFlag = v.flag;
  if (n) *n = info.n;
  return infos_.InsertOrReplace(info);
}

// Returns a copy whose pointers are shared with the table entry, or a blank item with the key set.
// A caller that frees one of these pointers must put the item back with Store, or the table keeps
// a dangling one.
CEmbeddedObjects::Item CEmbeddedObjects::Existing(uint32_t n) {
  Item item{};
  if (Item* found = items_.Lookup(int32_t(n))) item = *found;
  item.key = int32_t(n);
  return item;
}

int32_t CEmbeddedObjects::Store(Item& item) {
  if (Item* found = items_.Lookup(item.key)) {
    *found = item;
    return 0;
  }
  int32_t r = items_.InsertOrReplace(item);
  // Only an item new to the table gets here, so its buffers have no other owner and are freed.
  if (r < 0) {
    if (item.picture) Val_Free(item.picture);
    if (item.presentation) Val_Free(item.presentation);
  }
  return r;
}

int32_t CEmbeddedObjects::SetPictureItem(uint32_t n, const void* bytes, uint32_t length, uint32_t width,
                                         uint32_t height, const char* fileName, const char16_t* secondName,
                                         const EmbedPictureSettings& settings) {
  Item item = Existing(n);
  void* copy = nullptr;
  // The copy is made before the old picture is freed, so a failed allocation leaves the stored
  // item as it was.
  if (int32_t r = CopyBytes(bytes, length, &copy); r < 0) return r;
  if (item.picture) Val_Free(item.picture);
  item.picture = copy;
  item.pictureLength = length;
  item.width = width;
  item.height = height;
  // The count has to fit one byte, and the 256-byte field holds it plus at most 255 bytes of name.
  size_t nameBytes = fileName ? std::min<size_t>(std::strlen(fileName), 255) : 0;
  item.fileName[0] = uint8_t(nameBytes);
  std::memcpy(item.fileName + 1, fileName ? fileName : "", nameBytes);
  item.secondCount = uint8_t(Length16(secondName, 255));
  std::memcpy(item.secondName, secondName ? secondName : u"", size_t(item.secondCount) * 2);
  item.settings = settings;
  return Store(item);
}

int32_t CEmbeddedObjects::SetObjectItem(uint32_t n, const void* presentation, uint32_t length, int32_t kind,
                                        const uint8_t* header, const char16_t* sourceName, bool keepOut) {
  Item item = Existing(n);
  void* copy = nullptr;
  if (int32_t r = CopyBytes(presentation, length, &copy); r < 0) return r;
  if (item.presentation) Val_Free(item.presentation);
  item.presentation = copy;
  // Unlike the picture length, this one falls to 0 when nothing was copied, and WriteItem then
  // skips the whole object part.
  item.presentationLength = copy ? length : 0;
  item.kind = kind;
  std::memset(item.header, 0, 16);
  if (header) std::memcpy(item.header, header, 16);
  // Clearing first removes a longer name from an earlier call; copying at most 31 units keeps a
  // terminator in the 32-unit field.
  std::memset(item.sourceName, 0, sizeof item.sourceName);
  std::memcpy(item.sourceName, sourceName ? sourceName : u"", Length16(sourceName, 31) * 2);
  item.keepOut = keepOut;
  return Store(item);
}

// The tables hold the buffers as plain pointers, so these are freed before the tables are.
void CEmbeddedObjects::FreeAll() {
  items_.BeginWalk();
  while (Item* item = items_.Next()) {
    if (item->picture) Val_Free(item->picture);
    if (item->presentation) Val_Free(item->presentation);
    item->picture = item->presentation = nullptr;
  }
  items_.Free();
  infos_.Free();
}

int32_t CEmbeddedObjects::WriteInfo(VesselHandle storage) {
  VesselHandle stream = VESSEL_NONE;
  if (int32_t r = Stg_OpenStreamMode1(storage, u"EmbeddingInfo", &stream); r < 0) return r;
  Fields head;
  head.U32(infos_.count);
  int32_t r = head.WriteTo(stream);
  if (r >= 0) r = Stg_Seek(stream, 1, 12);
  for (uint32_t i = 0; r >= 0 && i < infos_.count; ++i) {
    const Info& e = infos_[i];
    // An entry takes 126 bytes plus the name: 46 before it and 80 after, so "abc" makes 134. As
    // the size varies, a reader has to step from entry to entry by the name length.
    Fields f;
    f.U32(e.valueA).U32(e.valueB).U32(e.n).U16(0).U32(e.hScale).U32(e.vScale).U32(25).U32(0).U32(1);
    f.U32(0xFFFFFFFFu).U32(e.flags).U32(e.nameLength);
    for (uint32_t c = 0; c < e.nameLength / 2; ++c) f.U16(e.name[c]);
    f.U32(e.frame).U32(e.width).U32(e.height).U32(0).U32(0).U32(e.frameFlag).Zeros(12).U32(1).Zeros(8).Zeros(4);
    f.Zeros(28);
    r = f.WriteTo(stream);
  }
  Stg_ReleaseStream(stream);
  return r;
}

// Errors are carried in r instead of returned, so that each path after the storage is opened
// reaches the releases at the end.
int32_t CEmbeddedObjects::WriteItem(VesselHandle items, VesselHandle pool, const Item& item) {
  std::string name = "Embedding " + std::to_string(item.key);
  std::u16string wide(name.begin(), name.end());
  VesselHandle storage = VESSEL_NONE;
  if (int32_t r = Stg_OpenStorageMode1(items, wide.c_str(), &storage); r < 0) return r;
  IStorage* com = nullptr;
  int32_t r = Stg_GetStorageInterface(storage, &com);
  if (r >= 0 && !com) r = kFail;
  if (r >= 0 && item.pictureLength != 0) {
    if (FAILED(WriteClassStg(com, kPictureClass))) r = kFail;
    VesselHandle contents = VESSEL_NONE;
    if (r >= 0) r = Stg_OpenStreamMode1(storage, u"Contents", &contents);
    if (r >= 0) {
      const EmbedPictureSettings& s = item.settings;
      // These fields take 42 bytes plus both names. With a 5-byte file name and no second name,
      // the picture bytes follow at offset 47, directly after their length.
      Fields f;
      f.U32(0x00010004).U32(item.width).U32(item.height).U32(0).Raw(item.fileName, 1 + size_t(item.fileName[0]));
      f.U8(item.secondCount);
      for (uint32_t c = 0; c < item.secondCount; ++c) f.U16(item.secondName[c]);
      f.U8(s.first).U32(s.second).U8(s.third).U8(s.fourth).U32(item.width).U32(item.height);
      f.U8(s.fifth).U32(s.sixth).U32(item.pictureLength);
      r = f.WriteTo(contents);
      // The length field is written either way; the marker length or a null picture leaves the
      // stream without picture bytes.
      if (r >= 0 && item.pictureLength != kContentsWithoutBytes && item.picture)
        r = Stg_Write(contents, item.picture, item.pictureLength);
      Stg_ReleaseStream(contents);
    }
  }
  // Without a presentation the source object is not copied either.
  if (r >= 0 && item.presentationLength != 0) {
    VesselHandle press = VESSEL_NONE;
    r = Stg_OpenStreamMode1(storage, u"\u0003EmbeddedPress", &press);
    if (r >= 0) {
      const char* tag = item.kind == 2 ? "ENHMETA" : item.kind == 3 ? "METAFILE" : item.kind == 7 ? "BITMAP" : "";
      // The tag is written without a terminating zero, 7 bytes for "ENHMETA" and 8 for "METAFILE";
      // other kinds than 2, 3 and 7 have none.
      if (*tag) r = Stg_Write(press, tag, uint32_t(std::strlen(tag)));
      if (r >= 0) r = Stg_Seek(press, 0, 32);
      if (r >= 0 && (item.kind == 2 || item.kind == 3)) r = Stg_Write(press, item.header, 16);
      if (r >= 0) r = Stg_Write(press, item.presentation, item.presentationLength);
      Stg_ReleaseStream(press);
    }
    // The object's own storage is copied element by element; loading it would start the
    // handler its class names.
    if (r >= 0 && !item.keepOut && pool != VESSEL_NONE) {
      VesselHandle object = VESSEL_NONE;
      // Once a pool exists, an object that cannot be opened in it fails the whole write.
      r = Stg_OpenStorageMode4(pool, item.sourceName, &object);
      IStorage* from = nullptr;
      if (r >= 0) r = Stg_GetStorageInterface(object, &from);
      // With an exclusion count of 0 everything is copied. CopyTo merges into the target, so the
      // presentation stream written above stays unless the source has an element of that name.
      if (r >= 0 && (!from || FAILED(from->CopyTo(0, nullptr, nullptr, com)))) r = kFail;
      if (from) from->Release();
      if (object != VESSEL_NONE) Stg_ReleaseStorage(object);
    }
  }
  if (com) com->Release();
  Stg_ReleaseStorage(storage);
  return r;
}

int32_t CEmbeddedObjects::Write(VesselHandle output, VesselHandle source) {
  if (infos_.count == 0) return 0;
  VesselHandle items = VESSEL_NONE;
  if (int32_t r = Stg_OpenStorageMode1(output, u"EmbedItems", &items); r < 0) return r;
  int32_t r = WriteInfo(items);
  VesselHandle pool = VESSEL_NONE;
  if (r >= 0 && source != VESSEL_NONE) {
    r = Stg_OpenStorageMode4(source, u"ObjectPool", &pool);
    // A source without an object pool is normal: its items are written with their presentations
    // alone.
    if (r == STG_E_FILENOTFOUND) r = 0, pool = VESSEL_NONE;
  }
  for (uint32_t i = 0; r >= 0 && i < items_.count; ++i) r = WriteItem(items, pool, items_[i]);
  // The pool and "EmbedItems" are released after failures too, since the loop ends by its
  // condition and not by a return.
  if (pool != VESSEL_NONE) Stg_ReleaseStorage(pool);
  Stg_ReleaseStorage(items);
  return r;
}

}  // namespace docconv
