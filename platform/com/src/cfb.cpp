#include "cfb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "casefold.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "compound files are read with the host's byte order");

namespace pel::com::cfb {

const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

namespace {

uint16_t Get16(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}
uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
uint64_t Get64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}
void Put16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }
void Put32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
void Put64(uint8_t* p, uint64_t v) { memcpy(p, &v, 8); }

class FileBackingImpl final : public Backing {
 public:
  explicit FileBackingImpl(int fd) : fd_(fd) {}
  ~FileBackingImpl() override { close(fd_); }
  uint64_t Size() const override {
    struct stat st;
    return fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  }
  size_t ReadAt(uint64_t off, void* buf, size_t n) const override {
    size_t done = 0;
    while (done < n) {
      ssize_t r = pread(fd_, static_cast<char*>(buf) + done, n - done, static_cast<off_t>(off + done));
      if (r <= 0) break;
      done += static_cast<size_t>(r);
    }
    return done;
  }

 private:
  int fd_;
};

class MemoryBackingImpl final : public Backing {
 public:
  MemoryBackingImpl(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  explicit MemoryBackingImpl(std::vector<uint8_t> owned)
      : owned_(std::move(owned)), data_(owned_.data()), size_(owned_.size()) {}
  uint64_t Size() const override { return size_; }
  size_t ReadAt(uint64_t off, void* buf, size_t n) const override {
    if (off >= size_) return 0;
    size_t k = std::min<uint64_t>(n, size_ - off);
    memcpy(buf, data_ + off, k);
    return k;
  }

 private:
  std::vector<uint8_t> owned_;
  const uint8_t* data_;
  size_t size_;
};

class LockBytesBackingImpl final : public Backing {
 public:
  explicit LockBytesBackingImpl(ILockBytes* lb) : lb_(lb) { lb_->AddRef(); }
  ~LockBytesBackingImpl() override { lb_->Release(); }
  uint64_t Size() const override {
    STATSTG st{};
    if (FAILED(lb_->Stat(&st, STATFLAG_NONAME))) return 0;
    return st.cbSize.QuadPart;
  }
  size_t ReadAt(uint64_t off, void* buf, size_t n) const override {
    size_t done = 0;
    while (done < n) {
      ULONG chunk = static_cast<ULONG>(std::min<size_t>(n - done, 1u << 30)), got = 0;
      ULARGE_INTEGER at;
      at.QuadPart = off + done;
      if (FAILED(lb_->ReadAt(at, static_cast<char*>(buf) + done, chunk, &got)) || got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  ILockBytes* lb_;
};

}  // namespace

std::shared_ptr<Backing> FileBacking(int fd) { return std::make_shared<FileBackingImpl>(fd); }
std::shared_ptr<Backing> MemoryBacking(const void* data, size_t size) {
  return std::make_shared<MemoryBackingImpl>(data, size);
}
std::shared_ptr<Backing> OwnedMemoryBacking(std::vector<uint8_t> bytes) {
  return std::make_shared<MemoryBackingImpl>(std::move(bytes));
}
std::shared_ptr<Backing> LockBytesBacking(ILockBytes* lockBytes) {
  return std::make_shared<LockBytesBackingImpl>(lockBytes);
}

// ---- reading ----

HRESULT Image::ReadSector(uint32_t sector, uint8_t* buf) const {
  if (sector >= sectorCount_) return STG_E_DOCFILECORRUPT;
  uint64_t off = (static_cast<uint64_t>(sector) + 1) * sectorSize_;
  size_t got = backing_->ReadAt(off, buf, sectorSize_);
  // The last sector of a file may be cut short; what is missing reads as zeros.
  if (got < sectorSize_) memset(buf + got, 0, sectorSize_ - got);
  return S_OK;
}

std::vector<uint32_t> Image::ChainLengths(const std::vector<uint32_t>& next) {
  const size_t n = next.size();
  std::vector<uint32_t> length(n, 0);  // 0: not yet known
  std::vector<uint8_t> state(n, 0);    // 0 new, 1 on the current path, 2 done
  std::vector<uint32_t> path;
  for (size_t s0 = 0; s0 < n; ++s0) {
    if (state[s0]) continue;
    path.clear();
    uint32_t s = static_cast<uint32_t>(s0);
    uint32_t tail;  // length of what follows the path's last sector
    for (;;) {
      state[s] = 1;
      path.push_back(s);
      uint32_t v = next[s];
      if (v == kEndOfChain) {
        tail = 0;
        break;
      }
      if (v >= n) {  // a marker or a sector outside the file
        tail = kBad;
        break;
      }
      if (state[v] == 1) {  // a cycle
        tail = kBad;
        break;
      }
      if (state[v] == 2) {
        tail = length[v];
        break;
      }
      s = v;
    }
    for (size_t i = path.size(); i-- > 0;) {
      uint32_t p = path[i];
      tail = tail == kBad ? kBad : tail + 1;
      length[p] = tail;
      state[p] = 2;
    }
  }
  return length;
}

HRESULT Image::BuildChain(const std::vector<uint32_t>& next, const std::vector<uint32_t>& length, uint32_t start,
                          uint64_t units, std::vector<uint32_t>* chain) const {
  chain->clear();
  if (units == 0) return S_OK;
  if (start >= next.size() || length[start] == kBad || length[start] < units) return STG_E_DOCFILECORRUPT;
  chain->reserve(static_cast<size_t>(units));
  uint32_t s = start;
  for (uint64_t i = 0; i < units; ++i) {
    chain->push_back(s);
    s = next[s];
  }
  return S_OK;
}

HRESULT Image::LoadFat(const uint8_t* h) {
  const uint32_t perSector = sectorSize_ / 4;
  uint32_t fatCount = Get32(h + 0x2C);
  uint32_t firstDifat = Get32(h + 0x44);
  uint32_t difatCount = Get32(h + 0x48);
  if (fatCount > sectorCount_ || difatCount > sectorCount_) return STG_E_DOCFILECORRUPT;
  std::vector<uint32_t> fatSectors;
  fatSectors.reserve(fatCount);
  for (uint32_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i) {
    uint32_t s = Get32(h + 0x4C + 4 * i);
    if (s == kFreeSect || s == kEndOfChain) break;
    fatSectors.push_back(s);
  }
  std::vector<uint8_t> buf(sectorSize_);
  std::vector<bool> seen(static_cast<size_t>(sectorCount_), false);
  uint32_t d = firstDifat;
  for (uint32_t n = 0; fatSectors.size() < fatCount && n < difatCount && d != kEndOfChain && d != kFreeSect; ++n) {
    if (d >= sectorCount_ || seen[d]) return STG_E_DOCFILECORRUPT;
    seen[d] = true;
    HRESULT hr = ReadSector(d, buf.data());
    if (FAILED(hr)) return hr;
    for (uint32_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i) {
      uint32_t s = Get32(buf.data() + 4 * i);
      if (s == kFreeSect) break;
      fatSectors.push_back(s);
    }
    d = Get32(buf.data() + 4 * (perSector - 1));
  }
  fat_.assign(static_cast<size_t>(sectorCount_), kFreeSect);
  size_t at = 0;
  for (uint32_t s : fatSectors) {
    if (s >= sectorCount_) return STG_E_DOCFILECORRUPT;
    HRESULT hr = ReadSector(s, buf.data());
    if (FAILED(hr)) return hr;
    for (uint32_t i = 0; i < perSector && at < fat_.size(); ++i) fat_[at++] = Get32(buf.data() + 4 * i);
    if (at >= fat_.size()) break;
  }
  fatLength_ = ChainLengths(fat_);
  return S_OK;
}

HRESULT Image::LoadDirectory(uint32_t first) {
  if (first >= fat_.size() || fatLength_[first] == kBad) return STG_E_DOCFILECORRUPT;
  std::vector<uint32_t> chain;
  HRESULT hr = BuildChain(fat_, fatLength_, first, fatLength_[first], &chain);
  if (FAILED(hr)) return hr;
  std::vector<uint8_t> buf(sectorSize_);
  const bool v3 = majorVersion_ == 3;
  for (uint32_t s : chain) {
    hr = ReadSector(s, buf.data());
    if (FAILED(hr)) return hr;
    for (uint32_t off = 0; off + 128 <= sectorSize_; off += 128) {
      const uint8_t* e = buf.data() + off;
      DirEntry d;
      d.type = e[66];
      if (d.type == 1 || d.type == 2 || d.type == 5) {
        uint16_t nameBytes = Get16(e + 64);
        if (nameBytes > 64) nameBytes = 64;
        for (uint32_t i = 0; i + 1 < nameBytes; i += 2) {
          char16_t c = Get16(e + i);
          if (!c) break;
          d.name.push_back(c);
        }
        d.left = Get32(e + 68);
        d.right = Get32(e + 72);
        d.child = Get32(e + 76);
        memcpy(&d.clsid, e + 80, 16);
        d.stateBits = Get32(e + 96);
        d.ctime = Get64(e + 100);
        d.mtime = Get64(e + 108);
        d.start = Get32(e + 116);
        d.size = v3 ? Get32(e + 120) : Get64(e + 120);
      } else {
        d.type = 0;
      }
      entries_.push_back(std::move(d));
    }
  }
  if (entries_.empty() || entries_[0].type != 5) return STG_E_DOCFILECORRUPT;
  return S_OK;
}

HRESULT Image::LoadMini(uint32_t firstMiniFat) {
  const DirEntry& root = entries_[0];
  miniStreamSize_ = root.size;
  // A size beyond the file would wrap the sector count below.
  if (miniStreamSize_ > static_cast<uint64_t>(sectorCount_) * sectorSize_) return STG_E_DOCFILECORRUPT;
  uint64_t units = (miniStreamSize_ + sectorSize_ - 1) / sectorSize_;
  HRESULT hr = BuildChain(fat_, fatLength_, root.start, units, &miniStreamChain_);
  if (FAILED(hr)) return hr;
  uint64_t miniSectors = miniStreamSize_ / kMiniSectorSize;
  miniFat_.assign(static_cast<size_t>(miniSectors), kFreeSect);
  if (firstMiniFat != kEndOfChain && firstMiniFat != kFreeSect && miniSectors) {
    if (firstMiniFat >= fat_.size() || fatLength_[firstMiniFat] == kBad) return STG_E_DOCFILECORRUPT;
    std::vector<uint32_t> chain;
    hr = BuildChain(fat_, fatLength_, firstMiniFat, fatLength_[firstMiniFat], &chain);
    if (FAILED(hr)) return hr;
    std::vector<uint8_t> buf(sectorSize_);
    size_t at = 0;
    for (uint32_t s : chain) {
      if (at >= miniFat_.size()) break;
      hr = ReadSector(s, buf.data());
      if (FAILED(hr)) return hr;
      for (uint32_t i = 0; i < sectorSize_ / 4 && at < miniFat_.size(); ++i) miniFat_[at++] = Get32(buf.data() + 4 * i);
    }
  }
  miniFatLength_ = ChainLengths(miniFat_);
  return S_OK;
}

HRESULT Image::Open(std::shared_ptr<Backing> backing, std::shared_ptr<Image>* out) {
  uint8_t h[512];
  uint64_t size = backing->Size();
  if (size < sizeof h || backing->ReadAt(0, h, sizeof h) != sizeof h || memcmp(h, kSignature, 8) != 0)
    return STG_E_FILEALREADYEXISTS;  // not a compound file
  auto img = std::shared_ptr<Image>(new Image());
  img->backing_ = std::move(backing);
  img->majorVersion_ = Get16(h + 0x1A);
  uint16_t byteOrder = Get16(h + 0x1C), sectorShift = Get16(h + 0x1E), miniShift = Get16(h + 0x20);
  if (byteOrder != 0xFFFE || (sectorShift != 9 && sectorShift != 12) || miniShift != 6 ||
      (img->majorVersion_ != 3 && img->majorVersion_ != 4))
    return STG_E_INVALIDHEADER;
  img->sectorSize_ = 1u << sectorShift;
  uint32_t cutoff = Get32(h + 0x38);
  if (cutoff != kMiniStreamCutoff) return STG_E_INVALIDHEADER;
  uint64_t body = size > img->sectorSize_ ? size - img->sectorSize_ : 0;
  img->sectorCount_ = std::min<uint64_t>((body + img->sectorSize_ - 1) / img->sectorSize_, kMaxRegSect + 1ull);
  HRESULT hr = img->LoadFat(h);
  if (SUCCEEDED(hr)) hr = img->LoadDirectory(Get32(h + 0x30));
  if (SUCCEEDED(hr)) hr = img->LoadMini(Get32(h + 0x3C));
  if (FAILED(hr)) return hr;
  *out = std::move(img);
  return S_OK;
}

HRESULT Image::StreamChain(uint32_t start, uint64_t size, std::vector<uint32_t>* chain) const {
  if (size > static_cast<uint64_t>(sectorCount_) * sectorSize_) return STG_E_DOCFILECORRUPT;
  if (IsMini(size)) return BuildChain(miniFat_, miniFatLength_, start, (size + kMiniSectorSize - 1) / kMiniSectorSize, chain);
  return BuildChain(fat_, fatLength_, start, (size + sectorSize_ - 1) / sectorSize_, chain);
}

HRESULT Image::ReadStream(const std::vector<uint32_t>& chain, uint64_t size, uint64_t offset, void* buf, size_t n,
                          size_t* got) const {
  *got = 0;
  if (offset >= size) return S_OK;
  n = static_cast<size_t>(std::min<uint64_t>(n, size - offset));
  const bool mini = IsMini(size);
  const uint32_t unit = mini ? kMiniSectorSize : sectorSize_;
  auto* out = static_cast<uint8_t*>(buf);
  while (*got < n) {
    uint64_t pos = offset + *got;
    size_t index = static_cast<size_t>(pos / unit);
    uint32_t within = static_cast<uint32_t>(pos % unit);
    size_t k = std::min<size_t>(n - *got, unit - within);
    if (index >= chain.size()) return STG_E_DOCFILECORRUPT;
    uint64_t fileOffset;
    if (mini) {
      uint64_t inMini = static_cast<uint64_t>(chain[index]) * kMiniSectorSize + within;
      size_t regular = static_cast<size_t>(inMini / sectorSize_);
      if (regular >= miniStreamChain_.size()) return STG_E_DOCFILECORRUPT;
      fileOffset = (static_cast<uint64_t>(miniStreamChain_[regular]) + 1) * sectorSize_ + inMini % sectorSize_;
    } else {
      fileOffset = (static_cast<uint64_t>(chain[index]) + 1) * sectorSize_ + within;
    }
    size_t r = backing_->ReadAt(fileOffset, out + *got, k);
    if (r < k) memset(out + *got + r, 0, k - r);
    *got += k;
  }
  return S_OK;
}

// ---- the element tree ----

bool ValidName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  for (char16_t c : name)
    if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == 0) return false;
  return true;
}

uint64_t NowFileTime() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull + static_cast<uint64_t>(ts.tv_nsec) / 100;
}

void MarkReverted(Node& node) {
  std::vector<Node*> stack{&node};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    n->reverted = true;
    for (auto& [key, child] : n->children) stack.push_back(child.get());
  }
}

NodePtr Node::Find(std::u16string_view n) const {
  auto it = children.find(internal::Upper(n));
  return it == children.end() ? nullptr : it->second;
}

HRESULT Node::Read(uint64_t offset, void* buf, size_t n, size_t* got) {
  *got = 0;
  if (inMemory) {
    if (offset < data.size()) {
      *got = static_cast<size_t>(std::min<uint64_t>(n, data.size() - offset));
      memcpy(buf, data.data() + offset, *got);
    }
    return S_OK;
  }
  if (!image || size == 0) return S_OK;
  if (!chainLoaded) {
    HRESULT hr = image->StreamChain(start, size, &chain);
    if (FAILED(hr)) return hr;
    chainLoaded = true;
  }
  return image->ReadStream(chain, size, offset, buf, n, got);
}

HRESULT Node::Materialize() {
  if (inMemory) return S_OK;
  std::vector<uint8_t> bytes;
  if (image && size) {
    // The chain is checked first, so the size is bounded by the file before it is allocated.
    if (!chainLoaded) {
      HRESULT hr = image->StreamChain(start, size, &chain);
      if (FAILED(hr)) return hr;
      chainLoaded = true;
    }
    try {
      bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    size_t got;
    HRESULT hr = image->ReadStream(chain, size, 0, bytes.data(), bytes.size(), &got);
    if (FAILED(hr)) return hr;
  }
  data = std::move(bytes);
  inMemory = true;
  image.reset();
  chain.clear();
  chainLoaded = false;
  return S_OK;
}

HRESULT Document::Load(std::shared_ptr<const Image> img) {
  const auto& entries = img->entries();
  auto r = std::make_shared<Node>();
  r->storage = true;
  r->name = entries[0].name;
  r->clsid = entries[0].clsid;
  r->stateBits = entries[0].stateBits;
  r->ctime = entries[0].ctime;
  r->mtime = entries[0].mtime;
  std::vector<bool> seen(entries.size(), false);
  seen[0] = true;
  struct Work {
    Node* storage;
    uint32_t child;
    int depth;
  };
  std::vector<Work> storages{{r.get(), entries[0].child, 0}};
  std::vector<uint32_t> siblings;
  while (!storages.empty()) {
    Work w = storages.back();
    storages.pop_back();
    siblings.assign(1, w.child);
    while (!siblings.empty()) {
      uint32_t id = siblings.back();
      siblings.pop_back();
      if (id == kNoStream) continue;
      if (id >= entries.size() || seen[id]) return STG_E_DOCFILECORRUPT;  // out of range, or a loop
      seen[id] = true;
      const DirEntry& e = entries[id];
      if ((e.type != 1 && e.type != 2) || e.name.empty()) return STG_E_DOCFILECORRUPT;
      auto n = std::make_shared<Node>();
      n->name = e.name;
      n->storage = e.type == 1;
      n->clsid = e.clsid;
      n->stateBits = e.stateBits;
      n->ctime = e.ctime;
      n->mtime = e.mtime;
      std::u16string key = internal::Upper(e.name);
      if (w.storage->children.count(key)) return STG_E_DOCFILECORRUPT;
      if (n->storage) {
        if (w.depth + 1 > kMaxDepth) return STG_E_DOCFILECORRUPT;
        storages.push_back({n.get(), e.child, w.depth + 1});
      } else {
        n->image = img;
        n->start = e.start;
        n->size = e.size;
      }
      w.storage->children.emplace(std::move(key), std::move(n));
      siblings.push_back(e.left);
      siblings.push_back(e.right);
    }
  }
  root = std::move(r);
  image = std::move(img);
  sectorSize = image->sectorSize();
  return S_OK;
}

// ---- writing ----

namespace {

struct Placed {
  Node* node;
  uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  uint8_t color = 1;  // black
  uint32_t start = kEndOfChain;
  uint64_t size = 0;
};

// Links a storage's elements (ids first..first+count-1, in name order) into a balanced
// binary tree. Every level is full but the last, whose nodes are red: a valid red-black tree.
uint32_t LinkTree(std::vector<Placed>& placed, uint32_t first, uint32_t count) {
  if (count == 0) return kNoStream;
  int maxDepth = 0;
  while ((2u << maxDepth) - 1 < count) ++maxDepth;
  bool lastFull = count == (2u << maxDepth) - 1;
  struct Range {
    uint32_t lo, hi;  // [lo, hi)
    int depth;
    uint32_t* slot;
  };
  uint32_t rootId = kNoStream;
  std::vector<Range> work{{0, count, 0, &rootId}};
  while (!work.empty()) {
    Range r = work.back();
    work.pop_back();
    if (r.lo >= r.hi) {
      *r.slot = kNoStream;
      continue;
    }
    uint32_t mid = r.lo + (r.hi - r.lo) / 2;
    uint32_t id = first + mid;
    *r.slot = id;
    placed[id].color = (r.depth == maxDepth && !lastFull) ? 0 : 1;
    work.push_back({r.lo, mid, r.depth + 1, &placed[id].left});
    work.push_back({mid + 1, r.hi, r.depth + 1, &placed[id].right});
  }
  return rootId;
}

class SectorWriter {
 public:
  SectorWriter(Sink& sink, uint32_t sectorSize) : sink_(sink), ss_(sectorSize) {}
  bool Write(const void* p, size_t n) {
    written_ += n;
    return sink_.Write(p, n);
  }
  // Pads with zeros up to the next sector boundary (after the header's sector).
  bool Pad() {
    size_t rem = static_cast<size_t>(written_ % ss_);
    if (!rem) return true;
    std::vector<uint8_t> zeros(ss_ - rem, 0);
    return Write(zeros.data(), zeros.size());
  }
  bool WriteWords(const std::vector<uint32_t>& words, size_t sectors) {
    std::vector<uint8_t> buf(ss_);
    size_t per = ss_ / 4, at = 0;
    for (size_t s = 0; s < sectors; ++s) {
      for (size_t i = 0; i < per; ++i) Put32(buf.data() + 4 * i, at < words.size() ? words[at++] : kFreeSect);
      if (!Write(buf.data(), buf.size())) return false;
    }
    return true;
  }

 private:
  Sink& sink_;
  uint32_t ss_;
  uint64_t written_ = 0;
};

HRESULT CopyNode(Node& node, SectorWriter& out, uint64_t size) {
  std::vector<uint8_t> buf(65536);
  uint64_t done = 0;
  while (done < size) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(buf.size(), size - done)), got = 0;
    HRESULT hr = node.Read(done, buf.data(), want, &got);
    if (FAILED(hr)) return hr;
    if (got < want) memset(buf.data() + got, 0, want - got);
    if (!out.Write(buf.data(), want)) return STG_E_WRITEFAULT;
    done += want;
  }
  return S_OK;
}

uint64_t Ceil(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

}  // namespace

HRESULT WriteDocument(Node& root, uint32_t ss, Sink& sink, std::vector<Placed>* layout);

HRESULT WriteDocument(Node& root, uint32_t ss, Sink& sink) {
  std::vector<Placed> layout;
  return WriteDocument(root, ss, sink, &layout);
}

HRESULT WriteDocument(Node& root, uint32_t ss, Sink& sink, std::vector<Placed>* layoutOut) {
  std::vector<Placed>& placed = *layoutOut;
  placed.clear();
  // Ids: breadth first, each storage's elements consecutive and in name order.
  placed.push_back({&root});
  for (size_t i = 0; i < placed.size(); ++i) {
    Node* n = placed[i].node;
    if (!n->storage) continue;
    uint32_t first = static_cast<uint32_t>(placed.size());
    for (auto& [key, child] : n->children) placed.push_back({child.get()});
    placed[i].child = LinkTree(placed, first, static_cast<uint32_t>(n->children.size()));
  }
  if (placed.size() > kMaxRegSect) return STG_E_MEDIUMFULL;

  // Sector layout: big streams, the mini stream, mini FAT, directory, FAT, DIFAT.
  uint64_t next = 0, miniSectors = 0;
  std::vector<uint32_t> miniFat;
  for (size_t i = 1; i < placed.size(); ++i) {
    Node* n = placed[i].node;
    if (n->storage) continue;
    uint64_t size = n->inMemory ? n->data.size() : n->size;
    if (ss == 512 && size > 0x7FFFFFFFull) return STG_E_MEDIUMFULL;
    placed[i].size = size;
    if (size == 0) continue;
    if (size < kMiniStreamCutoff) {
      uint64_t k = Ceil(size, kMiniSectorSize);
      placed[i].start = static_cast<uint32_t>(miniSectors);
      for (uint64_t j = 0; j < k; ++j)
        miniFat.push_back(j + 1 < k ? static_cast<uint32_t>(miniSectors + j + 1) : kEndOfChain);
      miniSectors += k;
    } else {
      placed[i].start = static_cast<uint32_t>(next);
      next += Ceil(size, ss);
    }
  }
  const uint64_t bigSectors = next;
  const uint64_t miniStreamSize = miniSectors * kMiniSectorSize;
  const uint64_t miniStreamSectors = Ceil(miniStreamSize, ss);
  const uint64_t miniFatSectors = Ceil(miniFat.size() * 4, ss);
  const uint64_t dirSectors = Ceil(placed.size() * 128, ss);
  const uint64_t per = ss / 4;
  uint64_t fatSectors = 0, difatSectors = 0;
  for (;;) {
    uint64_t total = bigSectors + miniStreamSectors + miniFatSectors + dirSectors + fatSectors + difatSectors;
    uint64_t needFat = Ceil(total, per);
    uint64_t needDifat = needFat > 109 ? Ceil(needFat - 109, per - 1) : 0;
    if (needFat == fatSectors && needDifat == difatSectors) break;
    fatSectors = std::max(fatSectors, needFat);
    difatSectors = std::max(difatSectors, needDifat);
  }
  const uint64_t miniStreamStart = bigSectors;
  const uint64_t miniFatStart = miniStreamStart + miniStreamSectors;
  const uint64_t dirStart = miniFatStart + miniFatSectors;
  const uint64_t fatStart = dirStart + dirSectors;
  const uint64_t difatStart = fatStart + fatSectors;
  const uint64_t totalSectors = difatStart + difatSectors;
  if (totalSectors > kMaxRegSect) return STG_E_MEDIUMFULL;

  std::vector<uint32_t> fat;
  fat.reserve(static_cast<size_t>(fatSectors * per));
  auto chainRun = [&](uint64_t first, uint64_t count) {
    for (uint64_t j = 0; j < count; ++j)
      fat.push_back(j + 1 < count ? static_cast<uint32_t>(first + j + 1) : kEndOfChain);
  };
  for (size_t i = 1; i < placed.size(); ++i)
    if (!placed[i].node->storage && placed[i].size >= kMiniStreamCutoff) chainRun(placed[i].start, Ceil(placed[i].size, ss));
  chainRun(miniStreamStart, miniStreamSectors);
  chainRun(miniFatStart, miniFatSectors);
  chainRun(dirStart, dirSectors);
  for (uint64_t j = 0; j < fatSectors; ++j) fat.push_back(kFatSect);
  for (uint64_t j = 0; j < difatSectors; ++j) fat.push_back(kDifSect);
  placed[0].start = miniStreamSectors ? static_cast<uint32_t>(miniStreamStart) : kEndOfChain;
  placed[0].size = miniStreamSize;

  // Header.
  std::vector<uint8_t> header(ss, 0);
  uint8_t* h = header.data();
  memcpy(h, kSignature, 8);
  Put16(h + 0x18, 0x003E);
  Put16(h + 0x1A, ss == 4096 ? 4 : 3);
  Put16(h + 0x1C, 0xFFFE);
  Put16(h + 0x1E, ss == 4096 ? 12 : 9);
  Put16(h + 0x20, 6);
  Put32(h + 0x28, ss == 4096 ? static_cast<uint32_t>(dirSectors) : 0);
  Put32(h + 0x2C, static_cast<uint32_t>(fatSectors));
  Put32(h + 0x30, static_cast<uint32_t>(dirStart));
  Put32(h + 0x38, kMiniStreamCutoff);
  Put32(h + 0x3C, miniFatSectors ? static_cast<uint32_t>(miniFatStart) : kEndOfChain);
  Put32(h + 0x40, static_cast<uint32_t>(miniFatSectors));
  Put32(h + 0x44, difatSectors ? static_cast<uint32_t>(difatStart) : kEndOfChain);
  Put32(h + 0x48, static_cast<uint32_t>(difatSectors));
  for (uint32_t i = 0; i < 109; ++i)
    Put32(h + 0x4C + 4 * i, i < fatSectors ? static_cast<uint32_t>(fatStart + i) : kFreeSect);

  SectorWriter out(sink, ss);
  if (!out.Write(header.data(), header.size())) return STG_E_WRITEFAULT;
  for (size_t i = 1; i < placed.size(); ++i) {
    if (placed[i].node->storage || placed[i].size < kMiniStreamCutoff) continue;
    HRESULT hr = CopyNode(*placed[i].node, out, placed[i].size);
    if (FAILED(hr)) return hr;
    if (!out.Pad()) return STG_E_WRITEFAULT;
  }
  for (size_t i = 1; i < placed.size(); ++i) {
    if (placed[i].node->storage || placed[i].size == 0 || placed[i].size >= kMiniStreamCutoff) continue;
    HRESULT hr = CopyNode(*placed[i].node, out, Ceil(placed[i].size, kMiniSectorSize) * kMiniSectorSize);
    if (FAILED(hr)) return hr;
  }
  if (!out.Pad() || !out.WriteWords(miniFat, miniFatSectors)) return STG_E_WRITEFAULT;

  std::vector<uint8_t> dir(static_cast<size_t>(dirSectors * ss), 0);
  for (size_t off = 0; off < dir.size(); off += 128) {
    Put32(&dir[off + 68], kNoStream);
    Put32(&dir[off + 72], kNoStream);
    Put32(&dir[off + 76], kNoStream);
  }
  for (size_t i = 0; i < placed.size(); ++i) {
    uint8_t* e = &dir[i * 128];
    const Placed& p = placed[i];
    const Node& n = *p.node;
    std::u16string name = i == 0 ? std::u16string(u"Root Entry") : n.name;
    for (size_t c = 0; c < name.size() && c < kMaxNameLength; ++c) Put16(e + 2 * c, name[c]);
    Put16(e + 64, static_cast<uint16_t>((std::min(name.size(), kMaxNameLength) + 1) * 2));
    e[66] = i == 0 ? 5 : (n.storage ? 1 : 2);
    e[67] = p.color;
    Put32(e + 68, p.left);
    Put32(e + 72, p.right);
    Put32(e + 76, p.child);
    if (n.storage) {
      memcpy(e + 80, &n.clsid, 16);
      Put64(e + 100, i == 0 ? 0 : n.ctime);
      Put64(e + 108, n.mtime);
    }
    Put32(e + 96, n.stateBits);
    Put32(e + 116, p.start);
    Put64(e + 120, p.size);
  }
  if (!out.Write(dir.data(), dir.size())) return STG_E_WRITEFAULT;
  if (!out.WriteWords(fat, fatSectors)) return STG_E_WRITEFAULT;
  if (difatSectors) {
    std::vector<uint32_t> difat;
    for (uint64_t d = 0; d < difatSectors; ++d) {
      for (uint64_t i = 0; i < per - 1; ++i) {
        uint64_t index = 109 + d * (per - 1) + i;
        difat.push_back(index < fatSectors ? static_cast<uint32_t>(fatStart + index) : kFreeSect);
      }
      difat.push_back(d + 1 < difatSectors ? static_cast<uint32_t>(difatStart + d + 1) : kEndOfChain);
    }
    if (!out.WriteWords(difat, difatSectors)) return STG_E_WRITEFAULT;
  }
  return S_OK;
}

// ---- documents ----

namespace {

class FdSink final : public Sink {
 public:
  explicit FdSink(int fd) : fd_(fd) { buf_.reserve(1 << 20); }
  bool Write(const void* data, size_t n) override {
    const auto* p = static_cast<const uint8_t*>(data);
    buf_.insert(buf_.end(), p, p + n);
    return buf_.size() < (1 << 20) || Drain();
  }
  bool Drain() {
    size_t done = 0;
    while (done < buf_.size()) {
      ssize_t w = write(fd_, buf_.data() + done, buf_.size() - done);
      if (w <= 0) return false;
      done += static_cast<size_t>(w);
    }
    buf_.clear();
    return true;
  }

 private:
  int fd_;
  std::vector<uint8_t> buf_;
};

class VectorSink final : public Sink {
 public:
  bool Write(const void* data, size_t n) override {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
    return true;
  }
  std::vector<uint8_t> bytes;
};

// Points every stream at its bytes in the file just written.
void Repoint(std::vector<Placed>& placed, const std::shared_ptr<const Image>& img) {
  for (size_t i = 1; i < placed.size(); ++i) {
    Node* n = placed[i].node;
    if (n->storage) continue;
    n->image = img;
    n->start = placed[i].start;
    n->size = placed[i].size;
    n->chainLoaded = false;
    n->chain.clear();
    n->inMemory = false;
    std::vector<uint8_t>().swap(n->data);
  }
}

}  // namespace

HRESULT Document::Flush(bool force) {
  if (!writable || (!dirty && !force)) return S_OK;
  std::vector<Placed> placed;
  std::shared_ptr<Image> fresh;
  if (target.lockBytes) {
    VectorSink sink;
    HRESULT hr = WriteDocument(*root, sectorSize, sink, &placed);
    if (FAILED(hr)) return hr;
    ULARGE_INTEGER size;
    size.QuadPart = sink.bytes.size();
    hr = target.lockBytes->SetSize(size);
    for (size_t done = 0; SUCCEEDED(hr) && done < sink.bytes.size();) {
      ULONG chunk = static_cast<ULONG>(std::min<size_t>(sink.bytes.size() - done, 1u << 30)), wrote = 0;
      ULARGE_INTEGER at;
      at.QuadPart = done;
      hr = target.lockBytes->WriteAt(at, sink.bytes.data() + done, chunk, &wrote);
      if (SUCCEEDED(hr) && wrote == 0) hr = STG_E_WRITEFAULT;
      done += wrote;
    }
    if (SUCCEEDED(hr)) hr = target.lockBytes->Flush();
    if (FAILED(hr)) return hr;
    hr = Image::Open(LockBytesBacking(target.lockBytes), &fresh);
    if (FAILED(hr)) return hr;
  } else {
    // Through a symbolic link, the file it names is the one rewritten.
    std::string path = target.path;
    if (char* real = realpath(target.path.c_str(), nullptr)) {
      path = real;
      free(real);
    }
    std::string templ = path + ".XXXXXX";
    int fd = mkstemp(templ.data());
    if (fd < 0) return errno == EACCES ? STG_E_ACCESSDENIED : STG_E_WRITEFAULT;
    FdSink sink(fd);
    HRESULT hr = WriteDocument(*root, sectorSize, sink, &placed);
    if (SUCCEEDED(hr) && (!sink.Drain() || fsync(fd) != 0)) hr = STG_E_MEDIUMFULL;
    struct stat st;
    mode_t mode;
    if (stat(path.c_str(), &st) == 0) {
      mode = st.st_mode & 07777;
    } else {
      mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
    }
    if (SUCCEEDED(hr) && (fchmod(fd, mode) != 0 || rename(templ.c_str(), path.c_str()) != 0))
      hr = STG_E_WRITEFAULT;
    if (FAILED(hr)) {
      unlink(templ.c_str());
      close(fd);
      return hr;
    }
    hr = Image::Open(FileBacking(fd), &fresh);  // the descriptor now names the file in place
    if (FAILED(hr)) return hr;
  }
  Repoint(placed, fresh);
  image = fresh;
  dirty = false;
  return S_OK;
}

HRESULT Document::Revert() {
  if (!transacted) return S_OK;
  if (root) MarkReverted(*root);
  if (image) {
    HRESULT hr = Load(image);
    if (FAILED(hr)) return hr;
  } else {
    root = std::make_shared<Node>();
    root->storage = true;
  }
  dirty = false;
  return S_OK;
}

Document::~Document() {
  if (writable && !transacted && dirty) {
    HRESULT hr = S_OK;
    try {
      hr = Flush();
    } catch (...) {
      hr = E_FAIL;
    }
    if (FAILED(hr))
      fprintf(stderr, "storage: could not write %s (0x%08X)\n", target.path.c_str(), static_cast<unsigned>(hr));
  }
  if (deleteOnRelease && !target.path.empty()) unlink(target.path.c_str());
  if (target.lockBytes) target.lockBytes->Release();
}

}  // namespace pel::com::cfb
