// The engine's module-wide state and its commands: the first pass over the book and sheet
// streams, one text cell per block, then the frames of the embedded items.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "cellstore.h"
#include "com/com.h"
#include "com/owned.h"
#include "framekit/framekit.h"
#include "sheetseek.h"
#include "vessel/subengine.h"
#include "vessel/vessel.h"
#include "win32/owned.h"
#include "win32/windows.h"
#include "wordsplit/feeder.h"

using pel::win32::UniqueKey;

namespace sheetseek {

namespace {

constexpr size_t kRecordBuffer = 16384;
constexpr size_t kMaxRecord = 0x3FFF;
constexpr size_t kOutputBytes = 10240;
constexpr size_t kMaxCellBytes = 4010;
constexpr size_t kMaxCellChars = 2000;
constexpr uint16_t kBookSheets = 9, kBookEnd = 0xFFFF, kCell = 0x1000, kObject = 0x40;
constexpr int16_t kFormObject = 290, kTextFrame = 298;
constexpr uint32_t kFormElement = 0x1000000;

struct FormatRow {
  uint16_t kind, cls;
  const char16_t* name;
  uint16_t major, minor;
};
constexpr FormatRow kFormats[10] = {
    {16, 18, u"PL Gridlore", 9, 0},        {16, 18, u"PL Gridlore", 8, 1},          {16, 18, u"PL Gridlore", 8, 0},
    {16, 18, u"PL Gridlore", 2, 0},        {16, 18, u"DI Vozuzud", 3, 0},           {16, 18, u"DI Vozuzud", 2, 0},
    {16, 18, u"DU RededevAdorez", 1, 0},   {16, 18, u"RU RavavivEvurudev", 1, 0}, {16, 18, u"ZU ZarevivUreruvadez", 1, 0},
    {16, 2, u"PL Gridlore", 1, 0}};
constexpr int kVersionOne = 9;

// A failure with its status pair, thrown to the entry.
struct Failure {
  int32_t cls, code;
};
[[noreturn]] void Throw(int32_t cls, int32_t code) { throw Failure{cls, code}; }
int32_t Vessel(int32_t r) {
  if (r < 0) Throw(VARE_CLASS_VESSEL, r);
  return r;
}

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return uint32_t(Get16(p)) | uint32_t(Get16(p + 2)) << 16; }

bool NameIs(const ConvFileKind& k, const char16_t* name) {
  std::u16string_view n(k.name, std::size(k.name));
  return n.substr(0, n.find(u'\0')) == name;
}

bool IsNotFound(int32_t r) { return r == STG_E_FILENOTFOUND || r == STG_E_PATHNOTFOUND; }

// A vessel handle closed with the scope.
struct Handle {
  VesselHandle h = VESSEL_NONE;
  enum Kind { kStream, kStorage, kFile } kind = kStream;
  Handle() = default;
  explicit Handle(Kind k) : kind(k) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Reset(); }
  void Reset() {
    if (h == VESSEL_NONE) return;
    if (kind == kStream) VesselCloseStream(h);
    if (kind == kStorage) VesselReleaseStorage(h);
    if (kind == kFile) VesselCloseFile(h);
    h = VESSEL_NONE;
  }
};

// Opens a sub-stream or sub-storage by name; the vessel result (negative when it failed).
int32_t OpenNamed(VesselHandle parent, const std::u16string& name, bool storage, VesselHandle* out) {
  void* v = nullptr;
  Vessel(VesselCreateValue(1, VESSEL_VFI, 0, &v));
  auto* e = static_cast<VesselElementName*>(v);
  e->kind = 3;
  size_t n = std::min(name.size(), std::size(e->name) - 1);
  std::copy(name.begin(), name.begin() + long(n), e->name);
  e->flags = 2;
  int32_t r = storage ? VesselOpenStorage(parent, 0x10003, v, out) : VesselOpenStream(parent, 0x10003, v, out);
  VesselFreeValue(v);
  return r;
}

// Opens a stream of the version 1 format by its number pair.
int32_t OpenPair(VesselHandle parent, uint16_t a, uint16_t b, VesselHandle* out) {
  void* v = nullptr;
  Vessel(VesselCreateValue(1, VESSEL_VFI, 0, &v));
  auto* e = static_cast<VesselElementName*>(v);
  e->kind = 26;
  e->pair[0] = a;
  e->pair[1] = b;
  int32_t r = VesselOpenStream(parent, 0x10003, v, out);
  VesselFreeValue(v);
  return r;
}

std::u16string Decimal(uint64_t n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// Reads the stream's records through the 16384-byte buffer.
class RecordReader {
 public:
  explicit RecordReader(VesselHandle stream) : stream_(stream), buffer_(new uint8_t[kRecordBuffer]) {}
  bool Next(uint16_t* type, const uint8_t** record, size_t* length) {
    for (;;) {
      size_t avail = end_ - cur_;
      if (avail >= 4) {
        size_t len = Get16(buffer_.get() + cur_ + 2);
        if (len > kMaxRecord || len < 4) Throw(VARE_CLASS_ENGINE, VARE_E_DAMAGED);
        if (len <= avail) {
          *type = Get16(buffer_.get() + cur_);
          *record = buffer_.get() + cur_;
          *length = len;
          cur_ += len;
          return true;
        }
      }
      if (eof_) return false;  // a cut record at the end is dropped
      std::memmove(buffer_.get(), buffer_.get() + cur_, avail);
      cur_ = 0;
      end_ = avail;
      uint32_t got = 0;
      Vessel(VesselReadBlock(stream_, 0x3000, buffer_.get() + end_, uint32_t(kRecordBuffer - end_), 0, &got));
      if (got < kRecordBuffer - end_) eof_ = true;
      end_ += got;
    }
  }

 private:
  VesselHandle stream_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t cur_ = 0, end_ = 0;
  bool eof_ = false;
};

// The output text buffer.
class Output {
 public:
  void Reset() {
    units_.assign(1, u'\0');
    countAt_ = 0;
  }
  void Entry(std::u16string_view name) {
    units_.append(name).push_back(u'\0');
    units_.push_back(u'\0');
    units_.push_back(u'\0');
    countAt_ = units_.size() - 1;
    ++units_[0];
    Check();
  }
  void Value(std::u16string_view text) {
    units_.append(text).push_back(u'\0');
    ++units_[countAt_];
    Check();
  }
  TextBlock* data() { return units_.data(); }

 private:
  void Check() const {
    if (units_.size() * 2 > kOutputBytes) Throw(VARE_CLASS_ENGINE, VARE_E_GENERAL);
  }
  std::u16string units_ = std::u16string(1, u'\0');
  size_t countAt_ = 0;
};

struct Item {
  uint32_t number = 0, object = 0;
  uint16_t sheet = 0;
  int16_t cls = 0;
  std::u16string copy;  // the temporary compound file
};

enum class Phase { kFirstPass, kCells, kFrameStart, kFrames, kVersionOne, kEnd };

struct State {
  bool open = false;
  int format = -1;
  bool frames = true;
  VesselHandle document = VESSEL_NONE;
  Phase phase = Phase::kFirstPass;
  std::unique_ptr<Workbook> book;
  long storedCells = 0;
  int sheet = 0, row = -1, column = 0;  // where the cell emission goes on
  std::vector<Item> items;
  std::map<std::pair<int, uint32_t>, size_t> itemIndex;  // (sheet, object) -> item
  std::vector<std::u16string> copies;                    // the temporary files, each once
  int walkSheet = 0;
  Handle walkStream;
  std::unique_ptr<RecordReader> walk;
  Output output;
  TextBlock* buffer = nullptr;
  uint32_t position = 0;
  // The list that ListFormats matched, with the record attached to it.
  VesselList* matchList = nullptr;
  uint32_t* shared = nullptr;
};

State g_state;

bool ReleaseItems(State& s) {
  bool ok = true;
  for (const std::u16string& copy : s.copies)
    if (VesselDeleteFile(VESSEL_NONE, 0, reinterpret_cast<const WCHAR*>(copy.c_str())) < 0) ok = false;
  s.copies.clear();
  s.items.clear();
  s.itemIndex.clear();
  return ok;
}

bool ReleaseMatch(State& s) {
  if (s.matchList) VesselFreeValue(s.matchList);
  delete[] s.shared;
  s.matchList = nullptr;
  s.shared = nullptr;
  return true;
}

// Releases the open document; false when a release failed.
bool Reset(State& s) {
  bool ok = ReleaseItems(s);
  s.walk.reset();
  s.walkStream.Reset();
  s.book.reset();
  s.open = false;
  s.format = -1;
  s.frames = true;
  s.document = VESSEL_NONE;
  s.phase = Phase::kFirstPass;
  s.storedCells = 0;
  s.sheet = 0, s.row = -1, s.column = 0;
  s.walkSheet = 0;
  s.output.Reset();
  s.buffer = nullptr;
  s.position = 0;
  return ok;
}

void CheckVersion(VesselHandle stream, int format) {
  void* key = nullptr;
  Vessel(VesselCreateValue(1, VESSEL_VII, 0, &key));
  *static_cast<uint32_t*>(key) = VESSEL_KEY_ELEMENT;
  void* info = nullptr;
  int32_t r = VesselQueryInfo(stream, 0, key, &info, 0);
  VesselFreeValue(key);
  Vessel(r);
  uint16_t version = Get16(static_cast<uint8_t*>(info) + 152);
  VesselFreeValue(info);
  uint16_t limit = format == 0 ? 9 : format == 1 ? 2 : 1;
  if (version > limit) Throw(VARE_CLASS_ENGINE, VARE_E_UNSUPPORTED);
}

void OpenSheetStream(State& s, int sheet, Handle* out) {
  Vessel(OpenNamed(s.document, u"WorkSheet" + Decimal(uint64_t(sheet) + 1), false, &out->h));
  CheckVersion(out->h, s.format);
}

// Address books keep their entries from row 19 of the first sheet on, right of the labels.
bool Kept(int format, int sheet, int column, int row) {
  if (format == 4 || format == 5) return sheet == 0 && column >= 50 && row >= 19;
  if (format >= 6 && format <= 8) return sheet == 0 && column >= 3 && row >= 19;
  return true;
}

void FirstPass(State& s) {
  {
    Handle book;
    Vessel(OpenNamed(s.document, u"Book", false, &book.h));
    CheckVersion(book.h, s.format);
    RecordReader reader(book.h);
    uint16_t type;
    const uint8_t* rec;
    size_t len;
    while (reader.Next(&type, &rec, &len)) {
      if (len < 6) continue;
      if (type == kBookSheets) {
        for (uint16_t n = Get16(rec + 4); n > 0; --n) {
          bool full = false;
          if (!s.book->AddSheet(&full)) Throw(VARE_CLASS_ENGINE, full ? VARE_E_GENERAL : VARE_E_MEMORY);
        }
      } else if (type == kBookEnd) {
        int16_t mark = int16_t(Get16(rec + 4));
        if (mark < 0 && mark != int16_t(0x8020)) Throw(VARE_CLASS_ENGINE, VARE_E_GENERAL);
      }
    }
  }
  for (int n = 0; n < s.book->count(); ++n) {
    Handle stream;
    OpenSheetStream(s, n, &stream);
    Sheet* sheet = s.book->At(n);
    RecordReader reader(stream.h);
    uint16_t type;
    const uint8_t* rec;
    size_t len;
    while (reader.Next(&type, &rec, &len)) {
      if (type != kCell || len < 12 || (Get16(rec + 4) & 0xF) != 5) continue;
      int column = int16_t(Get16(rec + 8)), row = int16_t(Get16(rec + 10));
      if (column >= kColumns || row > kMaxRow) Throw(VARE_CLASS_ENGINE, VARE_E_UNSUPPORTED);
      if (!Kept(s.format, n, column, row)) continue;
      for (size_t at = 12; at + 4 <= len;) {
        size_t sub = Get16(rec + at + 2);
        if (sub < 4 || at + sub > len) break;
        if (Get16(rec + at) == 1 && sub >= 10) {
          if (!sheet->Store(column, row, rec + at, sub)) Throw(VARE_CLASS_ENGINE, VARE_E_MEMORY);
          ++s.storedCells;
        }
        at += sub;
      }
    }
  }
}

bool EmitCell(State& s) {
  for (; s.sheet < s.book->count(); ++s.sheet, s.row = -1, s.column = 0) {
    const Sheet* sheet = s.book->At(s.sheet);
    int fc, lc, fr, lr;
    if (!sheet->Bounds(&fc, &lc, &fr, &lr)) continue;
    if (s.row < fr) s.row = fr, s.column = 0;
    for (; s.row <= lr; ++s.row, s.column = 0) {
      int first, last;
      if (!sheet->RowColumns(s.row, &first, &last)) continue;
      if (s.column < first) s.column = first;
      for (; s.column <= last; ++s.column) {
        std::string data;
        if (!sheet->Read(s.column, s.row, &data)) continue;
        if (data.size() >= kMaxCellBytes) Throw(VARE_CLASS_ENGINE, VARE_E_UNSUPPORTED);
        std::u16string text;
        for (size_t i = 6; i + 1 < data.size() && text.size() < kMaxCellChars; i += 2) {
          char16_t c = char16_t(Get16(reinterpret_cast<const uint8_t*>(data.data()) + i));
          if (!c) break;
          text.push_back(c);
        }
        text.push_back(s.column == last ? u'\n' : u'\x1B');
        s.position = (uint32_t(s.sheet) * 256 + uint32_t(s.column)) * 256 + uint32_t(s.row);
        s.output.Entry(kVareBodyText);
        s.output.Value(text);
        ++s.column;
        if (--s.storedCells <= 0) s.storedCells = -1;
        return true;
      }
    }
  }
  s.storedCells = -1;
  return false;
}

void LoadItems(State& s) {
  Handle embed(Handle::kStorage), info;
  int32_t r = OpenNamed(s.document, u"EmbedItems", true, &embed.h);
  if (IsNotFound(r)) return;
  Vessel(r);
  r = OpenNamed(embed.h, u"EmbeddingInfo", false, &info.h);
  if (IsNotFound(r)) return;
  Vessel(r);
  int64_t size = 0;
  Vessel(VesselSeek(info.h, VESSEL_SEEK_END, 0, &size));
  Vessel(VesselSeek(info.h, VESSEL_SEEK_SET, 0, nullptr));
  framekit::ArchiveReader in(info.h);
  uint32_t count = in.U32();
  constexpr uint32_t kItemBytes = 84;
  if (count > uint64_t(size) / kItemBytes) Throw(VARE_CLASS_ENGINE, VARE_E_DAMAGED);
  std::vector<Item> kept;
  for (uint32_t i = 0; i < count; ++i) {
    Item item;
    in.U32(), in.U32();
    item.number = in.U32();
    in.U16();
    for (int k = 0; k < 8; ++k) in.U32();
    in.U32(), in.U32(), in.U32();
    in.Skip(in.U32());
    item.object = in.U32();
    in.U16();
    item.sheet = in.U16();
    in.U32(), in.U32();
    item.cls = int16_t(in.U16());
    in.U32();
    if (item.cls == kFormObject || item.cls == kTextFrame) kept.push_back(item);
  }
  if (kept.empty()) return;
  IStorage* root = nullptr;
  Vessel(VesselStorageInterface(s.document, 0, &root));
  IStorage* items = nullptr;
  HRESULT hr = root->OpenStorage(u"EmbedItems", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &items);
  root->Release();
  if (FAILED(hr)) Throw(VARE_CLASS_VESSEL, hr);
  struct Release {
    IStorage* p;
    ~Release() { p->Release(); }
  } hold{items};
  // Items that name one storage share its copy, so a list that repeats a number copies it once.
  std::map<uint32_t, std::u16string> copies;
  for (Item& item : kept) {
    if (auto done = copies.find(item.number); done != copies.end()) {
      if (!done->second.empty()) item.copy = done->second, s.items.push_back(item);
      continue;
    }
    copies[item.number];
    std::u16string name = framekit::WideName("Embedding " + std::to_string(item.number));
    IStorage* source = nullptr;
    if (FAILED(items->OpenStorage(reinterpret_cast<const WCHAR*>(name.c_str()), nullptr,
                                  STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &source)))
      continue;  // an item without its storage has no text
    Handle temp(Handle::kFile);
    void* path = nullptr;
    int32_t made = VesselCreateTempFile(u"sheetseek????????.tmp", 0, &temp.h);
    if (made >= 0) made = VesselFilePath(temp.h, 0, 0, &path);
    temp.Reset();
    if (made < 0) {
      source->Release();
      Throw(VARE_CLASS_VESSEL, made);
    }
    item.copy = static_cast<char16_t*>(path);
    VesselFreeValue(path);
    copies[item.number] = item.copy;
    s.copies.push_back(item.copy);
    s.items.push_back(item);
    hr = CopyEmbedding(source, item.copy);
    source->Release();
    if (FAILED(hr)) Throw(VARE_CLASS_VESSEL, hr);
  }
}

// Reads one stream of an item's copy; false when the copy has no such stream.
bool OpenItemStream(const Item& item, const char16_t* name, Handle* file, Handle* stream, int64_t* size) {
  Vessel(VesselOpenFile(VESSEL_NONE, 4, reinterpret_cast<const WCHAR*>(item.copy.c_str()), &file->h));
  int32_t r = OpenNamed(file->h, name, false, &stream->h);
  if (IsNotFound(r)) return false;
  Vessel(r);
  Vessel(VesselSeek(stream->h, VESSEL_SEEK_END, 0, size));
  Vessel(VesselSeek(stream->h, VESSEL_SEEK_SET, 0, nullptr));
  return true;
}

bool FrameText(State& s, const Item& item) {
  Handle file(Handle::kFile), stream;
  int64_t size = 0;
  std::u16string text;
  if (item.cls == kTextFrame) {
    if (!OpenItemStream(item, u"Contents", &file, &stream, &size)) return false;
    framekit::ArchiveReader in(stream.h, 256);
    try {
      uint16_t tag = in.U16(), value = in.U16();
      if (tag != 0 || value != 2 || in.U16() > 1) Throw(VARE_CLASS_ENGINE, VARE_E_DAMAGED);
      for (;;) {
        tag = in.U16();
        if (tag == 0xFFFF) break;
        uint16_t bytes = in.U16();
        if (tag != 1) {
          in.Skip(bytes);
          continue;
        }
        for (uint16_t i = 0; i + 1 < bytes; i += 2) {
          char16_t c = char16_t(in.U16());
          text.push_back(c < 0x20 ? u' ' : c);
        }
        if (bytes & 1) in.Skip(1);
      }
    } catch (const framekit::Exception& e) {
      if (e.kind() == framekit::Exception::kMemory) throw;
      Throw(VARE_CLASS_ENGINE, VARE_E_DAMAGED);
    }
    if (text.empty()) return false;
    text.push_back(u'\n');
  } else {
    if (!OpenItemStream(item, u"Form", &file, &stream, &size)) return false;
    framekit::ArchiveReader in(stream.h);
    AttributeStore form;
    int r = form.Load(in, uint64_t(size));
    if (r == AttributeStore::kMemory) Throw(VARE_CLASS_ENGINE, VARE_E_MEMORY);
    if (r < 0) Throw(VARE_CLASS_ENGINE, VARE_E_DAMAGED);
    if (!form.Has(kFormElement)) return false;
    std::string shown, data;
    if (form.Copy(kFormElement, 1, &shown) && shown.find_first_not_of('\0') == std::string::npos) return false;
    if (!form.Copy(kFormElement, 0x4000, &data) || data.size() < 2) return false;
    for (size_t i = 0; i + 1 < data.size(); i += 2)
      text.push_back(char16_t(Get16(reinterpret_cast<const uint8_t*>(data.data()) + i)));
    // The last unit is the terminator; a NUL before it ends the text there.
    text.resize(std::min(text.size() - 1, text.find(u'\0')));
    text.push_back(u'\n');
  }
  s.output.Entry(kVareBodyText);
  s.output.Value(text);
  return true;
}

bool NextFrame(State& s) {
  for (;;) {
    if (!s.walk) {
      if (s.walkSheet >= s.book->count()) return false;
      OpenSheetStream(s, s.walkSheet, &s.walkStream);
      s.walk = std::make_unique<RecordReader>(s.walkStream.h);
    }
    uint16_t type;
    const uint8_t* rec;
    size_t len;
    while (s.walk->Next(&type, &rec, &len)) {
      if (type != kObject || len < 76) continue;
      uint32_t object = Get32(rec + 4);
      int16_t cls = int16_t(Get16(rec + 74));
      auto found = s.itemIndex.find({s.walkSheet, object});
      if (found == s.itemIndex.end()) continue;
      const Item* item = &s.items[found->second];
      if (item->cls != cls) Throw(VARE_CLASS_ENGINE, VARE_E_GENERAL);
      s.position = 0x1000000u + (uint32_t(s.walkSheet) << 16) + object;
      if (FrameText(s, *item)) return true;
    }
    s.walk.reset();
    s.walkStream.Reset();
    ++s.walkSheet;
  }
}

// The next record of the version 1 stream (6, 2) that holds text; false at its end.
bool NextOldRecord(State& s) {
  if (!s.walk) {
    Vessel(OpenPair(s.document, 6, 2, &s.walkStream.h));
    s.walk = std::make_unique<RecordReader>(s.walkStream.h);
  }
  uint16_t type;
  const uint8_t* rec;
  size_t len;
  while (s.walk->Next(&type, &rec, &len)) {
    if (type >= 0x8000 || len < 8) continue;
    int kind = type & 0xF;
    size_t at = kind == 2 || kind == 6 || kind == 7 ? 12 : kind == 3 ? 14 : kind == 4 ? 18 : 10;
    bool any = false;
    while (at + 4 <= len) {
      size_t sub = Get16(rec + at + 2);
      if (sub < 4 || at + sub > len) break;
      if (Get16(rec + at) == 1 && sub > 5) {
        const char* text = reinterpret_cast<const char*>(rec + at + 5);
        int bytes = int(strnlen(text, sub - 5));
        std::u16string wide(size_t(bytes), u'\0');
        int n = bytes ? MultiByteToWideChar(932, 0, text, bytes, reinterpret_cast<WCHAR*>(wide.data()), bytes) : 0;
        wide.resize(size_t(std::max(n, 0)));
        s.output.Entry(kVareBodyText);
        s.output.Value(wide);
        any = true;
      }
      at += sub;
    }
    if (any) {
      s.position = Get16(rec + 6) + 256u * rec[5];
      return true;
    }
  }
  s.walk.reset();
  s.walkStream.Reset();
  // The second stream is opened and let go again; a file without it is still whole.
  Handle other;
  OpenPair(s.document, 0, 6, &other.h);
  return false;
}

// The next block into the output; false at the end.
bool Produce(State& s) {
  s.output.Reset();
  for (;;) {
    switch (s.phase) {
      case Phase::kFirstPass:
        if (s.format == kVersionOne) {
          s.phase = Phase::kVersionOne;
          break;
        }
        FirstPass(s);
        s.phase = Phase::kCells;
        break;
      case Phase::kVersionOne:
        if (NextOldRecord(s)) return true;
        s.phase = Phase::kEnd;
        break;
      case Phase::kCells:
        if (EmitCell(s)) return true;
        s.phase = s.format == 0 && s.frames ? Phase::kFrameStart : Phase::kEnd;
        break;
      case Phase::kFrameStart:
        LoadItems(s);
        for (size_t i = 0; i < s.items.size(); ++i) s.itemIndex[{s.items[i].sheet, s.items[i].object}] = i;
        s.walkSheet = 0;
        s.phase = Phase::kFrames;
        break;
      case Phase::kFrames:
        if (NextFrame(s)) return true;
        s.phase = Phase::kEnd;
        ReleaseItems(s);
        break;
      case Phase::kEnd:
        return false;
    }
  }
}

bool FramesWanted() {
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kOptionsKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return true;
  DWORD value = 0, type = 0, size = sizeof value;
  bool off = RegQueryValueExA(key.get(), kNoFramesValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                 ERROR_SUCCESS &&
             type == REG_DWORD && value == 1;
  return !off;
}

int MatchFormat(const ConvFileKind* k) {
  if (!k) return -1;
  for (int i = 0; i < int(std::size(kFormats)); ++i) {
    const FormatRow& f = kFormats[i];
    if ((k->kind & 0xF0) == f.kind && k->cls == f.cls && NameIs(*k, f.name) && k->major == f.major &&
        k->minor == f.minor)
      return i;
  }
  return -1;
}

void OpenDocument(State& s, VesselHandle* stream, const ConvFileKind* format) {
  Reset(s);
  if (!stream) Throw(VARE_CLASS_ENGINE, VARE_E_STATE);
  s.format = MatchFormat(format);
  if (s.format < 0) Throw(VARE_CLASS_ENGINE, VARE_E_STATE);
  s.book = Workbook::Create();
  if (!s.book) Throw(VARE_CLASS_ENGINE, VARE_E_MEMORY);
  s.frames = FramesWanted();
  s.document = *stream;
  s.open = true;
}

int32_t ListFormats(VareParams* p) {
  if (!p->list.formatList) Throw(VARE_CLASS_ENGINE, VARE_E_STATE);
  *p->list.formatList = nullptr;
  void* list = nullptr;
  Vessel(VesselCreateValue(1, VESSEL_LST, 10, &list));
  auto* l = static_cast<VesselList*>(list);
  try {
    l->count = 0;
    for (const FormatRow& f : kFormats) {
      void* v = nullptr;
      Vessel(VesselCreateValue(1, VESSEL_VFK, 0, &v));
      auto* k = static_cast<ConvFileKind*>(v);
      k->kind = f.kind;
      k->cls = f.cls;
      std::char_traits<char16_t>::copy(k->name, f.name, std::char_traits<char16_t>::length(f.name) + 1);
      k->major = f.major;
      k->minor = f.minor;
      VesselListItems(l)[l->count++] = v;
    }
    VesselList* match = nullptr;
    Vessel(VesselMatchFormats(p->list.matchSource, 0, l, p->list.fileFormat, &match));
    if (match) {
      ReleaseMatch(g_state);
      g_state.matchList = match;
      g_state.shared = new uint32_t[4]{0x1030, 1, 2, 0x20000000};
      p->list.matchList = match;
    }
  } catch (...) {
    VesselFreeValue(list);
    throw;
  }
  *p->list.formatList = l;
  return 0;
}

int32_t Open(VareParams* p) {
  OpenDocument(g_state, p->open.stream, p->open.format);
  p->open.context = &g_state;
  p->open.position = 0;
  return 0;
}

int32_t Next(VareParams* p) {
  State& s = g_state;
  if (p->next.context != &s || !s.open) Throw(VARE_CLASS_ENGINE, VARE_E_STATE);
  p->next.bufferCount = 0;
  p->next.buffers = nullptr;
  if (!Produce(s)) return VARE_NO_MORE_BLOCKS;
  s.buffer = s.output.data();
  p->next.bufferCount = 1;
  p->next.buffers = &s.buffer;
  p->next.position = s.position;
  return VARE_BLOCK_READY;
}

int32_t Close(VareParams* p) {
  if (p->close.context != &g_state || !g_state.open) Throw(VARE_CLASS_ENGINE, VARE_E_STATE);
  bool ok = Reset(g_state);
  ok = ReleaseMatch(g_state) && ok;
  p->close.context = nullptr;
  return ok ? 0 : -1;
}

int32_t SearchOnce(VareParams* p) {
  if (!p->once.matcher || !p->once.rule) Throw(VARE_CLASS_ENGINE, VARE_E_STATE);
  wordsplit::Feeder feeder(*static_cast<WsMatcher**>(p->once.matcher), *p->once.rule);
  State& s = g_state;
  struct End {
    State& s;
    ~End() {
      Reset(s);
      ReleaseMatch(s);
    }
  } end{s};
  OpenDocument(s, p->once.stream, p->once.format);
  bool bound = feeder.Bound();
  while (Produce(s)) {
    TextBlockReader reader(s.output.data());
    std::u16string_view name;
    const char16_t* value = nullptr;
    uint16_t values = 0;
    for (int entries = 0; entries < 50 && reader.Next(&name, &value, &values); ++entries) {
      int32_t element = 0, sub = bound ? feeder.OpenFor(name, &element) : 0;
      for (uint16_t v = 0; v < values; ++v) {
        std::u16string_view text(value);
        value += text.size() + 1;
        wordsplit::Feeder::Fed f = feeder.Segment(sub ? sub : feeder.rule(), 1, text);
        if (f == wordsplit::Feeder::kFailed && !sub) Throw(VARE_CLASS_ENGINE, VARE_E_GENERAL);
        if (f == wordsplit::Feeder::kDecided) {
          if (sub) WsCloseElement(feeder.matcher(), sub);
          return 0;
        }
      }
      if (sub) WsCloseElement(feeder.matcher(), sub);
    }
  }
  int32_t v = feeder.Finish();
  return v == WS_MATCH || v == WS_NO_MATCH ? 0 : -1;
}

void Record(VareStatus* st, int32_t cls, int32_t code) {
  if (st->cls == 0 && st->code == 0) st->cls = cls, st->code = code;
}

}  // namespace

HRESULT CopyEmbedding(IStorage* item, const std::u16string& path) {
  IStorage* out = nullptr;
  HRESULT hr = StgCreateDocfile(reinterpret_cast<const WCHAR*>(path.c_str()),
                                STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &out);
  if (FAILED(hr)) return hr;
  IEnumSTATSTG* list = nullptr;
  hr = item->EnumElements(0, nullptr, 0, &list);
  STATSTG st{};
  ULONG got = 0;
  while (SUCCEEDED(hr) && list->Next(1, &st, &got) == S_OK && got == 1) {
    pel::com::UniqueTaskMem<OLECHAR> held(st.pwcsName);
    std::u16string name(reinterpret_cast<const char16_t*>(held.get()));
    const WCHAR* n = reinterpret_cast<const WCHAR*>(name.c_str());
    if (st.type == STGTY_STORAGE) {
      IStorage *from = nullptr, *to = nullptr;
      hr = item->OpenStorage(n, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &from);
      if (SUCCEEDED(hr)) hr = out->CreateStorage(n, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &to);
      if (SUCCEEDED(hr)) hr = from->CopyTo(0, nullptr, nullptr, to);
      if (to) to->Release();
      if (from) from->Release();
    } else if (st.type == STGTY_STREAM) {
      std::u16string folded = name;
      for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
      if (folded == u"\x0003" u"embeddedpress") continue;  // the press's cache stays behind
      IStream *from = nullptr, *to = nullptr;
      hr = item->OpenStream(n, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &from);
      if (SUCCEEDED(hr)) hr = out->CreateStream(n, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &to);
      ULARGE_INTEGER all;
      all.QuadPart = ~0ull;
      if (SUCCEEDED(hr)) hr = from->CopyTo(to, all, nullptr, nullptr);
      if (to) to->Release();
      if (from) from->Release();
    }
  }
  if (list) list->Release();
  if (SUCCEEDED(hr)) hr = out->Commit(0);
  out->Release();
  return hr;
}

int32_t Call(int32_t command, VareParams* p, VareStatus* status) {
  VareStatus local{};
  VareStatus* st = status ? status : &local;
  *st = VareStatus{};
  // The commands fail by throwing; the status starts clear, so the frame's refusals and the
  // failures recorded here are the first.
  static const vessel::SubEngineCommands kCommands = {
      .listFormats = [](VareParams* q, VareStatus*) { return ListFormats(q); },
      .open = [](VareParams* q, VareStatus*) { return Open(q); },
      .next = [](VareParams* q, VareStatus*) { return Next(q); },
      .close = [](VareParams* q, VareStatus*) { return Close(q); },
      .searchOnce = [](VareParams* q, VareStatus*) { return SearchOnce(q); }};
  int32_t r = -1;
  try {
    r = vessel::RunCommand(kCommands, command, p, st);
  } catch (const Failure& f) {
    Record(st, f.cls, f.code);
    r = -1;
  } catch (const framekit::Exception& e) {
    Record(st, VARE_CLASS_ENGINE, e.kind() == framekit::Exception::kMemory ? VARE_E_MEMORY : VARE_E_GENERAL);
    r = -1;
  }
  if (r >= 0 && st->cls) r = -1;
  if (r < 0 && !st->cls) Record(st, VARE_CLASS_ENGINE, VARE_E_GENERAL);
  return r;
}

}  // namespace sheetseek
