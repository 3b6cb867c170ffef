// Sub-storages and sub-streams by mode word: writing a compound file (read back with olefile),
// opening a read-only source, absent elements and properties kept in the file.
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "com/com.h"
#include "com/propset.h"
#include "support.h"

namespace {

using pel::testing::ScratchDir;

// An element-name value; freed with the holder.
struct Name {
  // Copies at most 31 UTF-16 units, two bytes each, and writes no terminator itself, so the end of
  // the name depends on how VesselCreateValue filled the value.
  explicit Name(std::u16string_view text) {
    VesselCreateValue(1, VESSEL_VEI, 0, &value);
    auto* e = static_cast<VesselElementName*>(value);
    e->kind = 1;
    std::memcpy(e->name, text.data(), std::min<size_t>(text.size(), 31) * 2);
  }
  // The holder owns the value and has no copy handling: keep it as a local and pass only the raw
  // pointer on, since a copied holder would free the same value twice.
  ~Name() { VesselFreeValue(value); }
  void* value = nullptr;
};

struct Key {
  // Same ownership as Name, for a value that carries a 32-bit property key.
  explicit Key(uint32_t k) {
    VesselCreateValue(1, VESSEL_VII, 0, &value);
    *static_cast<uint32_t*>(value) = k;
  }
  ~Key() { VesselFreeValue(value); }
  void* value = nullptr;
};

// The name value lives only for this call: the result is computed first, then n frees the value,
// so an opened handle is used after its name is gone.
int32_t Storage(VesselHandle parent, uint32_t mode, std::u16string_view name, VesselHandle* out) {
  Name n(name);
  return VesselOpenStorage(parent, mode, n.value, out);
}

int32_t Stream(VesselHandle parent, uint32_t mode, std::u16string_view name, VesselHandle* out) {
  Name n(name);
  return VesselOpenStream(parent, mode, n.value, out);
}

// Writes at the current position, so consecutive calls append and a seek in between moves the next
// write. The ASSERT ends only this helper; the calling test runs on after a failed write.
void Put(VesselHandle stream, const std::string& bytes) {
  ASSERT_EQ(VesselWrite(stream, VESSEL_AT_CURRENT, bytes.data(), uint32_t(bytes.size()), 0, nullptr),
            int32_t(bytes.size()));
}

// Looks for the interpreter first, then lets the exit code of a bare import tell whether the
// module is there.
bool HaveOlefile() {
  return access("/usr/bin/python3", X_OK) == 0 &&
         pel::testing::RunProgram({"/usr/bin/python3", "-c", "import olefile"}) == 0;
}

// Runs ole_bytes.py on the file and returns what it printed. A nonzero exit is reported with the
// script's error output, but the text still goes back, so the caller's comparison shows it as
// well.
std::string OleListing(const std::string& file, const std::string& scratch) {
  pel::testing::ProgramRun run = pel::testing::RunCaptured(
      {"/usr/bin/python3", pel::testing::DataPath("ole_bytes.py"), file}, scratch);
  EXPECT_EQ(run.code, 0) << run.err;
  return run.out;
}

// A summary-information section holding only a title (VT_LPSTR in code page 932).
std::string TitleSection(const std::string& cp932) {
  // The value is a type word, a byte length that counts the terminator, the text, and padding to a
  // multiple of four. For the 10-byte title used below the length is 11, and 8 + 10 + 1 = 19 bytes
  // are padded to 20.
  std::string value;
  auto put32 = [](std::string* s, uint32_t v) { s->append(reinterpret_cast<const char*>(&v), 4); };
  put32(&value, 30);
  put32(&value, uint32_t(cp932.size() + 1));
  value.append(cp932).push_back('\0');
  while (value.size() % 4) value.push_back('\0');
  // The code page is a 16-bit integer (type 2) stored low byte first: A4 03 is 0x03A4, which is
  // 932. Two zero bytes pad it, so this value takes 8 bytes.
  std::string codepage;
  put32(&codepage, 2);
  codepage.append("\xA4\x03\0\0", 4);  // 932
  std::string s;
  // Total size: 8 bytes for size and count, 16 for two id/offset pairs, then the values. With the
  // title below that is 8 + 16 + 8 + 20 = 52.
  put32(&s, uint32_t(8 + 16 + codepage.size() + value.size()));
  put32(&s, 2);
  // Id 1 is the code page. Offsets count from the start of the section, so the first value sits
  // right behind the 24 bytes of header and table.
  put32(&s, 1);
  put32(&s, 24);
  // Id 2 is the title, which follows the 8-byte code page value at offset 24 + 8 = 32.
  put32(&s, 2);
  put32(&s, uint32_t(24 + codepage.size()));
  return s + codepage + value;
}

// Returns an empty string both for an absent title and for an empty one, so callers must look at
// *result to tell them apart. The text is copied before the block is freed.
std::u16string Title(VesselHandle element, int32_t* result) {
  Key key(VESSEL_KEY_TITLE);
  void* block = nullptr;
  uint32_t count = 0;
  *result = VesselGetProperty(element, 0x10000, key.value, &block, &count);
  std::u16string title = block ? std::u16string(static_cast<const char16_t*>(block)) : u"";
  VesselFreeValue(block);
  return title;
}

TEST(VesselElements, WrittenStorageReadsBackInOlefile) {
  if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed (scripts/setup installs it)";
  ScratchDir dir;
  std::string path = dir / "out.stg";
  VesselHandle root = VESSEL_NONE, outer = VESSEL_NONE, inner = VESSEL_NONE, gap = VESSEL_NONE;
  ASSERT_EQ(VesselCreateStorageFile(vt::Wide(path).c_str(), 0, &root), 0);
  ASSERT_EQ(Storage(root, 0x10000, u"Outer", &outer), 0);
  ASSERT_EQ(Storage(outer, 1, u"Inner", &inner), 0);
  ASSERT_EQ(Stream(inner, 0x10001, u"Gap", &gap), 0);
  Put(gap, "ab");
  // After "ab" the position is 2; moving 3 on gives 5, past the end. The "z" written there makes
  // the stream 6 bytes long, and the skipped bytes 2 to 4 must read as zeros, as the listing
  // checks.
  ASSERT_EQ(VesselSeek(gap, VESSEL_SEEK_CUR, 3, nullptr), 0);
  Put(gap, "z");
  int64_t end = 0;
  ASSERT_EQ(VesselSeek(gap, VESSEL_SEEK_END, 0, &end), 0);
  EXPECT_EQ(end, 6);
  // Creating an existing storage opens it; an existing stream is replaced.
  VesselHandle again = VESSEL_NONE, replaced = VESSEL_NONE, top = VESSEL_NONE;
  // The name differs from "Outer" only in case, and the listing has one such storage with Inner
  // still inside, so this call neither added a second storage nor emptied the first.
  ASSERT_EQ(Storage(root, 0x10002, u"outer", &again), 0);
  ASSERT_EQ(Stream(root, 0x10001, u"Top", &top), 0);
  Put(top, "old text");
  VesselReleaseStream(top);
  // "new" is shorter than "old text", so leftovers of the first stream would show up in the
  // listing.
  ASSERT_EQ(Stream(root, 0x10001, u"Top", &replaced), 0);
  Put(replaced, "new");
  for (VesselHandle h : {gap, replaced}) EXPECT_EQ(VesselReleaseStream(h), 0);
  for (VesselHandle h : {inner, outer, again}) EXPECT_EQ(VesselReleaseStorage(h), 0);
  // The root goes last and before olefile looks at the path, so the listing describes the finished
  // file rather than one still being written.
  ASSERT_EQ(VesselReleaseStorage(root), 0);
  EXPECT_EQ(OleListing(path, dir.path()),
            "storage\tOuter\n"
            "storage\tOuter/Inner\n"
            "stream\tOuter/Inner/Gap\t61620000007a\n"
            "stream\tTop\t6e6577\n");
}


// A compound file with the storage "ObjectPool" holding the stream "DATA".
std::string SourceFile(const ScratchDir& dir) {
  // Uses EXPECT throughout because gtest's ASSERT macros return without a value and cannot stand
  // in a function that returns one.
  std::string path = dir / "source.doc";
  VesselHandle root = VESSEL_NONE, pool = VESSEL_NONE, data = VESSEL_NONE;
  EXPECT_EQ(VesselCreateStorageFile(vt::Wide(path).c_str(), 0, &root), 0);
  EXPECT_EQ(Storage(root, 0x10000, u"ObjectPool", &pool), 0);
  EXPECT_EQ(Stream(pool, 1, u"DATA", &data), 0);
  Put(data, "pooled");
  VesselReleaseStream(data);
  VesselReleaseStorage(pool);
  EXPECT_EQ(VesselReleaseStorage(root), 0);
  return path;
}

TEST(VesselElements, ReadOnlySourceOpensForReadingOnly) {
  ScratchDir dir;
  std::string path = SourceFile(dir);
  VesselHandle file = VESSEL_NONE, root = VESSEL_NONE;
  ASSERT_EQ(VesselOpenFile(VESSEL_NONE, 4, vt::Wide(path).c_str(), &file), 0);
  ASSERT_EQ(VesselOpenStorageFile(vt::Wide(path).c_str(), VESSEL_MODE_READ, &root), 0);
  // The same document is reached through a file handle and through a storage handle, and both must
  // behave alike as parents.
  for (VesselHandle parent : {file, root}) {
    // h starts at a value other than VESSEL_NONE, so the check after the refused creation proves
    // that the call itself cleared it.
    VesselHandle pool = VESSEL_NONE, data = VESSEL_NONE, h = 5;
    // Asking for read-write below a read-only parent still opens the storage; the refusal comes
    // only with the write further down.
    ASSERT_EQ(Storage(parent, VESSEL_MODE_READWRITE, u"ObjectPool", &pool), 0);
    ASSERT_EQ(Stream(pool, VESSEL_MODE_READ, u"Data", &data), 0) << "names compare without case";
    char buffer[16] = {};
    // Asks for 16 bytes and gets the 6 there are. The zeroed buffer supplies the terminator that
    // EXPECT_STREQ needs.
    EXPECT_EQ(VesselRead(data, VESSEL_AT_CURRENT, buffer, sizeof buffer, 0, nullptr), 6);
    EXPECT_STREQ(buffer, "pooled");
    EXPECT_EQ(VesselWrite(data, VESSEL_AT_CURRENT, "x", 1, 0, nullptr), STG_E_ACCESSDENIED);
    // Nothing is created below a read-only source; absent elements say so.
    EXPECT_EQ(Stream(pool, VESSEL_MODE_CREATE, u"New", &h), STG_E_ACCESSDENIED);
    EXPECT_EQ(h, VESSEL_NONE);
    for (uint32_t mode : {0x10003u, 0x10004u}) {
      EXPECT_EQ(Stream(pool, mode, u"Missing", &h), STG_E_FILENOTFOUND);
      EXPECT_EQ(Storage(parent, mode, u"Missing", &h), STG_E_FILENOTFOUND);
      EXPECT_EQ(Storage(pool, mode, u"DATA", &h), STG_E_FILENOTFOUND) << "a stream is no storage";
    }
    VesselReleaseStream(data);
    VesselReleaseStorage(pool);
  }
  VesselReleaseStorage(root);
  VesselCloseFile(file);
  // Opened for writing by path, 0x10004 gives a writable storage.
  ASSERT_EQ(VesselOpenStorageFile(vt::Wide(path).c_str(), VESSEL_MODE_READWRITE, &root), 0);
  VesselHandle pool = VESSEL_NONE, data = VESSEL_NONE;
  ASSERT_EQ(Storage(root, VESSEL_MODE_READWRITE, u"OBJECTPOOL", &pool), 0);
  ASSERT_EQ(Stream(pool, VESSEL_MODE_READWRITE, u"data", &data), 0);
  // One byte at offset 0 overwrites the "p" and leaves the length alone, turning "pooled" into
  // "Pooled". The file is then reopened for reading, so the check sees what was stored.
  EXPECT_EQ(VesselWrite(data, 0, "P", 1, 0, nullptr), 1);
  VesselReleaseStream(data);
  VesselReleaseStorage(pool);
  EXPECT_EQ(VesselReleaseStorage(root), 0);
  ASSERT_EQ(VesselOpenStorageFile(vt::Wide(path).c_str(), VESSEL_MODE_READ, &root), 0);
  ASSERT_EQ(Storage(root, VESSEL_MODE_READ, u"ObjectPool", &pool), 0);
  ASSERT_EQ(Stream(pool, VESSEL_MODE_READ, u"DATA", &data), 0);
  char buffer[8] = {};
  EXPECT_EQ(VesselRead(data, 0, buffer, 6, 0, nullptr), 6);
  EXPECT_STREQ(buffer, "Pooled");
  VesselReleaseStream(data);
  VesselReleaseStorage(pool);
  VesselReleaseStorage(root);
}

TEST(VesselElements, PropertiesAreKeptInTheFileAndGiveTheTitle) {
  ScratchDir dir;
  std::string path = dir / "props.stg";
  std::string section = TitleSection("\x93\xfa\x96\x7b Title");  // 日本 in CP932
  VesselHandle root = VESSEL_NONE, text = VESSEL_NONE, sub = VESSEL_NONE;
  ASSERT_EQ(VesselCreateStorageFile(vt::Wide(path).c_str(), 0, &root), 0);
  ASSERT_EQ(Stream(root, 0x10001, u"Text", &text), 0);
  ASSERT_EQ(Storage(root, 0x10000, u"Sub", &sub), 0);
  // The second key is an arbitrary number: a property under it must come back as the same plain
  // bytes.
  Key info(VESSEL_KEY_DOCUMENT_INFO), other(0x12345678);
  int32_t r = 0;
  // Before anything is set the title is reported as absent through the error code, not as an empty
  // success.
  EXPECT_EQ(Title(text, &r), u"");
  EXPECT_EQ(r, STG_E_FILENOTFOUND);
  // A storage and a stream both take the section. Each element holds its own copy, and sub
  // deliberately gets none.
  for (VesselHandle h : {root, text}) EXPECT_EQ(VesselSetProperty(h, 0x10000, info.value, section.data(), uint32_t(section.size())), 0);
  EXPECT_EQ(VesselSetProperty(sub, 0x10000, other.value, "abc", 3), 0);
  // Only the section was set. The title is drawn from it and comes back in UTF-16, converted from
  // code page 932.
  EXPECT_EQ(Title(text, &r), u"日本 Title");
  // A title set itself stands until a new section comes.
  Key title(VESSEL_KEY_TITLE);
  EXPECT_EQ(VesselSetProperty(root, 0x10000, title.value, nullptr, 0), 0);
  void* block = nullptr;
  // Starts at 9 so that the zero checked below must have been written by the call: an empty title
  // is present with length 0, unlike an absent one.
  uint32_t count = 9;
  EXPECT_EQ(VesselGetProperty(root, 0x10000, title.value, &block, &count), 0);
  EXPECT_EQ(count, 0u);
  VesselFreeValue(block);
  VesselReleaseStream(text);
  VesselReleaseStorage(sub);
  ASSERT_EQ(VesselReleaseStorage(root), 0);

  // Read back from the file, also through a read-only open.
  ASSERT_EQ(VesselOpenStorageFile(vt::Wide(path).c_str(), VESSEL_MODE_READ, &root), 0);
  ASSERT_EQ(Stream(root, VESSEL_MODE_READ, u"TEXT", &text), 0);
  ASSERT_EQ(Storage(root, VESSEL_MODE_READ, u"Sub", &sub), 0);
  EXPECT_EQ(Title(text, &r), u"日本 Title");
  EXPECT_EQ(r, 0);
  EXPECT_EQ(VesselGetProperty(root, 0x10000, info.value, &block, &count), 0);
  // Built with count because the section contains zero bytes, which would end a plain C string
  // early.
  EXPECT_EQ(std::string(static_cast<char*>(block), count), section);
  VesselFreeValue(block);
  EXPECT_EQ(VesselGetProperty(sub, 0x10000, other.value, &block, &count), 0);
  EXPECT_EQ(std::string(static_cast<char*>(block), count), "abc");
  VesselFreeValue(block);
  // The section was set on the root and on Text only, so a property of the parent is not passed
  // down to a sub-storage.
  EXPECT_EQ(VesselGetProperty(sub, 0x10000, info.value, &block, &count), STG_E_FILENOTFOUND);
  VesselReleaseStream(text);
  VesselReleaseStorage(sub);
  VesselReleaseStorage(root);
}

TEST(VesselElements, StreamsOfOneFileWrittenFromSeveralThreads) {
  ScratchDir dir;
  std::string path = dir / "threads.stg";
  VesselHandle root = VESSEL_NONE;
  ASSERT_EQ(VesselCreateStorageFile(vt::Wide(path).c_str(), 0, &root), 0);
  std::vector<std::thread> threads;
  // Four threads share one root handle, and each works in its own sub-storage, S0 to S3, so they
  // meet in the file but not in an element.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([root, t] {
      std::u16string name = u"S0";
      name[1] = char16_t(u'0' + t);
      for (int i = 0; i < 50; ++i) {
        VesselHandle sub = VESSEL_NONE, s = VESSEL_NONE;
        // The first round creates the sub-storage and later rounds open it again, while the stream
        // is replaced each time, so every round starts with an empty Body.
        if (Storage(root, 0x10000, name, &sub) < 0 || Stream(sub, 0x10001, u"Body", &s) < 0) {
          // Records the failure and ends this thread only; the others go on and are still joined.
          ADD_FAILURE() << "open " << i;
          return;
        }
        char byte = char('a' + t);
        VesselWrite(s, VESSEL_AT_CURRENT, &byte, 1, 0, nullptr);
        Key key(7);
        VesselSetProperty(sub, 0x10000, key.value, &byte, 1);
        VesselReleaseStream(s);
        VesselReleaseStorage(sub);
      }
    });
  // The threads hold copies of the root handle, so all of them must have finished before it is
  // released.
  for (auto& t : threads) t.join();
  ASSERT_EQ(VesselReleaseStorage(root), 0);
  ASSERT_EQ(VesselOpenStorageFile(vt::Wide(path).c_str(), VESSEL_MODE_READ, &root), 0);
  for (int t = 0; t < 4; ++t) {
    std::u16string name = u"S0";
    name[1] = char16_t(u'0' + t);
    VesselHandle sub = VESSEL_NONE, s = VESSEL_NONE;
    ASSERT_EQ(Storage(root, VESSEL_MODE_READ, name, &sub), 0);
    ASSERT_EQ(Stream(sub, VESSEL_MODE_READ, u"Body", &s), 0);
    char byte = 0;
    EXPECT_EQ(VesselRead(s, 0, &byte, 1, 0, nullptr), 1);
    // Each thread wrote its own letter, for example 'c' for S2, so data that strayed between
    // storages would show here.
    EXPECT_EQ(byte, char('a' + t));
    VesselReleaseStream(s);
    VesselReleaseStorage(sub);
  }
  VesselReleaseStorage(root);
}

}  // namespace
