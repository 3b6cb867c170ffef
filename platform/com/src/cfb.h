// The compound-file engine behind IStorage: a validated read-only image of a file, the
// element tree built from it (names compare without case), and the writer that lays out a
// whole file from the tree. Every size, count and sector number read from a file is checked
// before use; chains with a cycle, an out-of-range sector or a foreign marker are refused.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "com/storage.h"

namespace pel::com::cfb {

constexpr uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr size_t kMaxNameLength = 31;
constexpr int kMaxDepth = 256;
extern const uint8_t kSignature[8];

// Random-access bytes under an image.
class Backing {
 public:
  virtual ~Backing() = default;
  virtual uint64_t Size() const = 0;
  // Reads up to n bytes at off; returns the count read (short at the end).
  virtual size_t ReadAt(uint64_t off, void* buf, size_t n) const = 0;
};

std::shared_ptr<Backing> FileBacking(int fd);  // takes the descriptor
std::shared_ptr<Backing> MemoryBacking(const void* data, size_t size);  // caller's memory
std::shared_ptr<Backing> OwnedMemoryBacking(std::vector<uint8_t> bytes);
std::shared_ptr<Backing> LockBytesBacking(ILockBytes* lockBytes);

struct DirEntry {
  std::u16string name;
  uint8_t type = 0;  // 1 storage, 2 stream, 5 root
  uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  CLSID clsid{};
  uint32_t stateBits = 0;
  uint64_t ctime = 0, mtime = 0;
  uint32_t start = kEndOfChain;
  uint64_t size = 0;
};

// A parsed file. Chains are checked once for the whole file: chainLength_[s] is the number
// of sectors from s to the end of its chain, or kBad when the chain is broken.
class Image {
 public:
  static HRESULT Open(std::shared_ptr<Backing> backing, std::shared_ptr<Image>* out);

  uint32_t sectorSize() const { return sectorSize_; }
  uint16_t majorVersion() const { return majorVersion_; }
  const std::vector<DirEntry>& entries() const { return entries_; }
  uint32_t miniCutoff() const { return miniCutoff_; }

  // The chain of a stream (regular or mini by its size), checked against its size.
  HRESULT StreamChain(uint32_t start, uint64_t size, std::vector<uint32_t>* chain) const;
  // Reads from a stream whose chain came from StreamChain.
  HRESULT ReadStream(const std::vector<uint32_t>& chain, uint64_t size, uint64_t offset, void* buf, size_t n,
                     size_t* got) const;
  bool IsMini(uint64_t size) const { return size < miniCutoff_; }

 private:
  static constexpr uint32_t kBad = 0xFFFFFFFF;
  HRESULT ReadSector(uint32_t sector, uint8_t* buf) const;
  HRESULT LoadFat(const uint8_t* header);
  HRESULT BuildChain(const std::vector<uint32_t>& next, const std::vector<uint32_t>& length, uint32_t start,
                     uint64_t units, std::vector<uint32_t>* chain) const;
  static std::vector<uint32_t> ChainLengths(const std::vector<uint32_t>& next);
  HRESULT LoadDirectory(uint32_t firstSector);
  HRESULT LoadMini(uint32_t firstMiniFat);

  std::shared_ptr<Backing> backing_;
  uint32_t sectorSize_ = 512;
  uint16_t majorVersion_ = 3;
  uint32_t miniCutoff_ = kMiniStreamCutoff;
  uint64_t sectorCount_ = 0;
  std::vector<uint32_t> fat_, fatLength_;
  std::vector<uint32_t> miniFat_, miniFatLength_;
  std::vector<uint32_t> miniStreamChain_;
  uint64_t miniStreamSize_ = 0;
  std::vector<DirEntry> entries_;
};

// Order of names in a storage: shorter first, then by upper-cased code units.
struct NameLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const {
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
  }
};

struct Node;
using NodePtr = std::shared_ptr<Node>;

struct Node {
  std::u16string name;
  bool storage = false;
  CLSID clsid{};
  uint32_t stateBits = 0;
  uint64_t ctime = 0, mtime = 0;
  bool reverted = false;  // destroyed or reverted: open objects fail with STG_E_REVERTED
  // A storage's elements, keyed by the upper-cased name.
  std::map<std::u16string, NodePtr, NameLess> children;
  // A stream's bytes: in the image (chain) until first written, then in memory.
  std::shared_ptr<const Image> image;
  uint32_t start = kEndOfChain;
  uint64_t size = 0;
  bool chainLoaded = false;
  std::vector<uint32_t> chain;
  bool inMemory = false;
  std::vector<uint8_t> data;

  NodePtr Find(std::u16string_view name) const;
  HRESULT Read(uint64_t offset, void* buf, size_t n, size_t* got);
  HRESULT Materialize();  // brings a stream's bytes into memory for writing
};

// Where a document is written to.
struct Target {
  std::string path;  // a file, written under a temporary name and moved into place
  ILockBytes* lockBytes = nullptr;  // or a lock-bytes object (held with a reference)
};

// One open compound file shared by every IStorage/IStream object on it.
class Document {
 public:
  Document() = default;
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  std::recursive_mutex mutex;  // recursive: CopyTo may write into the same file
  NodePtr root;
  std::shared_ptr<const Image> image;
  Target target;
  bool writable = false;
  bool transacted = false;
  bool dirty = false;
  bool deleteOnRelease = false;
  uint32_t sectorSize = 512;

  // Builds the tree from an image.
  HRESULT Load(std::shared_ptr<const Image> img);
  // Writes the whole file when something changed (and always when force is set).
  HRESULT Flush(bool force = false);
  // Drops uncommitted changes (transacted mode).
  HRESULT Revert();
};

// Lays out a whole compound file from a tree and writes it through `sink`, which takes the
// bytes in order. Streams are read through Node::Read.
struct Sink {
  virtual ~Sink() = default;
  virtual bool Write(const void* data, size_t n) = 0;
};
HRESULT WriteDocument(Node& root, uint32_t sectorSize, Sink& sink);

bool ValidName(std::u16string_view name);
uint64_t NowFileTime();
void MarkReverted(Node& node);

}  // namespace pel::com::cfb
