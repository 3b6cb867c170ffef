// Files, temporary files and copies, sub-engine loading, vessel's own text reader, compound
// storages and the ordinal table.
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "com/com.h"
#include "support.h"
#include "win32/windows.h"

namespace {

using pel::testing::ScratchDir;
using pel::testing::WriteFile;

// Copies up to the terminator and does not free the value, so the caller still has to.
std::u16string Str(const void* value) { return std::u16string(static_cast<const char16_t*>(value)); }

TEST(VesselFiles, OpenFailuresSayWhy) {
  ScratchDir dir;
  WriteFile(dir / "held.txt", "x");
  // Share mode 0 refuses further opens for as long as this handle lives, which is why it is closed
  // only after the loop.
  HANDLE held = CreateFileA((dir / "held.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // A missing file in an existing folder and a missing folder have different codes, and a folder
  // in place of a file has its own.
  struct {
    std::string path;
    int32_t code;
  } cases[] = {{dir / "missing.txt", STG_E_FILENOTFOUND},
               {dir / "no/such/a.txt", STG_E_PATHNOTFOUND},
               {dir.path(), VESSEL_E_NOTFILE},
               {dir / "held.txt", VESSEL_E_UNREADABLE}};
  for (const auto& c : cases) {
    // Starts at a value other than VESSEL_NONE to prove that a failed open resets the handle.
    VesselHandle h = 7;
    EXPECT_EQ(VesselOpenFile(VESSEL_NONE, 4, vt::Wide(c.path).c_str(), &h), c.code) << c.path;
    EXPECT_EQ(h, VESSEL_NONE);
  }
  CloseHandle(held);
  EXPECT_LT(VesselCloseFile(12345), 0);
}

TEST(VesselFiles, TemporaryFileReceivesACopyAndIsDeleted) {
  ScratchDir dir;
  WriteFile(dir / "euc.txt", "\xC6\xFC\xCB\xDC\n");  // "日本" in EUC-JP
  vt::OpenedStream source(dir / "euc.txt");
  ASSERT_EQ(source.result, 0);
  // Attached to the source, so the copy below passes through it: EUC-JP bytes go in, and the
  // temporary file ends up with the text in another encoding.
  ASSERT_EQ(VesselAttachConversion(source.stream, 0, nullptr, nullptr, nullptr, 0), 0);

  VesselHandle temp = VESSEL_NONE;
  // The question marks are a pattern to be filled in; the checks below want "pdfc" kept and the
  // marks gone.
  ASSERT_EQ(VesselCreateTempFile(u"pdfc???.tmp", 0x200, &temp), 0);
  void* path = nullptr;
  ASSERT_EQ(VesselFilePath(temp, 0x100000, 0x10000001, &path), 0);
  // The path comes back in UTF-16, while stat and ReadFile need it as bytes.
  std::string narrow = *pel::cp932::FromUtf16(Str(path));
  EXPECT_EQ(narrow.find("???"), std::string::npos);
  EXPECT_NE(narrow.find("pdfc"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(narrow.c_str(), &st), 0);
  // Only the owner may read and write the temporary file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  VesselHandle bound = VESSEL_NONE;
  ASSERT_EQ(VesselBindStream(source.stream, 0x80A, temp, &bound), 0);
  EXPECT_EQ(VesselCloseFile(temp), 0);  // the bound stream keeps the file
  EXPECT_EQ(VesselCopyStream(bound, 0, -1, 0), 0);
  // Closed before the file is read and deleted by path. Since temp was closed earlier, this was
  // the last handle this test had on it.
  EXPECT_EQ(VesselCloseStream(bound), 0);
  EXPECT_EQ(pel::testing::ReadFile(narrow), "日本\n");
  EXPECT_EQ(VesselDeleteFile(VESSEL_NONE, 0, Str(path).c_str()), 0);
  EXPECT_NE(stat(narrow.c_str(), &st), 0);
  VesselFreeValue(path);
  // A stream over a file opened for reading takes no writes.
  EXPECT_LT(VesselWrite(source.stream, VESSEL_AT_CURRENT, "x", 1, 0, nullptr), 0);
}

// The detection's bytes stand for the file's first whole read only while the file keeps their
// size; later whole reads read the file.
TEST(VesselFiles, WholeReadsSeeTheFileAsItIsWhenRead) {
  ScratchDir dir;
  const std::string euc = "\xC6\xFC\xCB\xDC\n";  // "日本" in EUC-JP
  // Every change also changes the size: with euc at 5 bytes, "grown" goes from 5 to 10, "cut" from
  // 10 to 5 and "emptied" from 5 to 6. The last uses six line ends because an empty string here
  // means "leave the file alone".
  struct {
    const char* what;
    std::string before, after;  // the file at detection, then at the whole read ("" unchanged)
    std::string text;
  } cases[] = {{"unchanged", euc, "", "日本\n"},
               {"grown", euc, euc + euc, "日本\n日本\n"},
               {"cut", euc + euc, euc, "日本\n"},
               {"emptied", euc, "\n\n\n\n\n\n", "\n\n\n\n\n\n"}};
  for (const auto& c : cases) {
    WriteFile(dir / "t.txt", c.before);
    // Opening runs the detection, so the file must be rewritten after this line and before the
    // read for a case to mean anything.
    vt::OpenedStream s(dir / "t.txt");
    ASSERT_EQ(s.result, 0) << c.what;
    if (!c.after.empty()) WriteFile(dir / "t.txt", c.after);
    ASSERT_EQ(VesselAttachConversion(s.stream, 0, nullptr, nullptr, nullptr, 0), 0) << c.what;
    EXPECT_EQ(s.ReadAll(), c.text) << c.what;
    // A second whole read reads the file again.
    WriteFile(dir / "t.txt", euc + euc + euc);
    // The file now holds three copies of euc in every case, so the expected text no longer depends
    // on what the case did first.
    ASSERT_EQ(VesselAttachConversion(s.stream, 0, nullptr, nullptr, nullptr, 0), 0) << c.what;
    EXPECT_EQ(s.ReadAll(), "日本\n日本\n日本\n") << c.what;
  }
}

TEST(VesselEngines, TextFormatsNameThePlainTextEngine) {
  ScratchDir dir;
  WriteFile(dir / "a.txt", "line\n");
  vt::OpenedFile f(dir / "a.txt");
  ASSERT_EQ(f.result, 0);
  void* name = nullptr;
  ASSERT_EQ(VesselFormatString(f.format, "RetrieveSubEngine", &name), 0);
  EXPECT_EQ(Str(name), u"filtertext.dll");
  VesselFreeValue(name);

  VesselHandle module = VESSEL_NONE;
  ASSERT_EQ(VesselLoadEngine(f.format, "RetrieveSubEngine", &module), 0);
  VareFunction entry = nullptr;
  ASSERT_EQ(VesselResolveEntry(module, "VARE_Function", &entry), 0);
  VareParams p{};
  VareStatus st{};
  VesselList* list = nullptr;
  p.list.fileFormat = f.format;
  // The engine hands its list back through this pointer, and the test then owns the list and frees
  // it.
  p.list.formatList = &list;
  ASSERT_EQ(entry(VARE_LIST_FORMATS, &p, &st), 0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 2u);

  VesselHandle stream = VESSEL_NONE;
  ConvFileKind* chosen = nullptr;
  ASSERT_EQ(VesselOpenEngineStream(0x130001, f.file, list, f.format, &stream, &chosen), 0);
  // The result is the list's own record, not a copy. It still has to be freed separately, because
  // the stream's format holds it beyond the life of the list.
  EXPECT_EQ(chosen, VesselListItems(list)[0]);  // same name; the file's record also tells the encoding
  VesselFreeValue(list);
  EXPECT_EQ(VesselValueType(chosen, nullptr), VESSEL_VFK);  // the stream's format outlives the list

  VareParams open{};
  open.open.mode = 7;
  open.open.streamCount = 1;
  open.open.stream = &stream;
  open.open.format = chosen;
  ASSERT_EQ(entry(VARE_OPEN, &open, &st), 0);
  // The engine opens the stream without complaint but supplies no blocks, even though the file has
  // a line of text.
  EXPECT_EQ(entry(VARE_NEXT_BLOCK, &open, &st), VARE_NO_MORE_BLOCKS);
  EXPECT_EQ(entry(VARE_CLOSE, &open, &st), 0);
  // An unknown function number fails with -1, and the reason is in the status, not in the return
  // value.
  EXPECT_EQ(entry(99, &open, &st), -1);
  EXPECT_EQ(st.cls, VARE_CLASS_ENGINE);
  EXPECT_EQ(st.code, VARE_E_STATE);
  VesselFreeValue(chosen);
  VesselCloseStream(stream);
  // Last, because entry points into the loaded engine and must not be called after its handle is
  // gone.
  EXPECT_EQ(VesselUnloadEngine(module), 0);
}

// A host loads and unloads the engine for each document; the library stays loaded between them
// but every handle still lives only until its own unload.
TEST(VesselEngines, EachLoadIsItsOwnHandleOverTheKeptLibrary) {
  ScratchDir dir;
  WriteFile(dir / "a.txt", "line\n");
  vt::OpenedFile f(dir / "a.txt");
  ASSERT_EQ(f.result, 0);
  // Kept across the rounds: after both handles of a round are unloaded, the next load must give
  // the same function address again.
  VareFunction first = nullptr;
  for (int round = 0; round < 3; ++round) {
    VesselHandle a = VESSEL_NONE, b = VESSEL_NONE;
    ASSERT_EQ(VesselLoadEngine(f.format, "RetrieveSubEngine", &a), 0);
    ASSERT_EQ(VesselLoadEngine(f.format, "RetrieveSubEngine", &b), 0);
    EXPECT_NE(a, b);
    VareFunction ea = nullptr, eb = nullptr;
    ASSERT_EQ(VesselResolveEntry(a, "VARE_Function", &ea), 0);
    ASSERT_EQ(VesselResolveEntry(b, "VARE_Function", &eb), 0);
    EXPECT_EQ(ea, eb);
    if (!first) first = ea;
    EXPECT_EQ(ea, first);
    EXPECT_EQ(VesselUnloadEngine(a), 0);
    // A second unload of the same handle is reported as a bad handle and must not take away b's
    // engine.
    EXPECT_EQ(VesselUnloadEngine(a), VESSEL_E_HANDLE);
    VareFunction gone = nullptr;
    EXPECT_EQ(VesselResolveEntry(a, "VARE_Function", &gone), VESSEL_E_HANDLE);
    VareParams p{};
    VareStatus st{};
    VesselList* list = nullptr;
    p.list.fileFormat = f.format;
    p.list.formatList = &list;
    ASSERT_EQ(eb(VARE_LIST_FORMATS, &p, &st), 0);  // the other handle's engine still answers
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 2u);
    VesselFreeValue(list);
    EXPECT_EQ(VesselUnloadEngine(b), 0);
  }
}

TEST(VesselEngines, FormatsWithoutAnEngineAndListsThatDoNotFit) {
  ScratchDir dir;
  // The length is given because the data begins with a zero byte; without it the string would be
  // empty.
  WriteFile(dir / "a.bin", std::string("\x00\x01\x02\x03", 4));
  WriteFile(dir / "a.html", "<html></html>");
  vt::OpenedFile binary(dir / "a.bin");
  vt::OpenedFile html(dir / "a.html");
  void* name = nullptr;
  VesselHandle module = VESSEL_NONE;
  // Asking for the engine's name and loading it fail with the same code when the format has none.
  EXPECT_EQ(VesselFormatString(binary.format, "RetrieveSubEngine", &name), VESSEL_E_NOENGINE);
  EXPECT_EQ(VesselLoadEngine(binary.format, "RetrieveSubEngine", &module), VESSEL_E_NOENGINE);
  ASSERT_EQ(VesselFormatString(html.format, "RetrieveSubEngine", &name), 0);
  EXPECT_EQ(Str(name), u"tagseek.dll");
  VesselFreeValue(name);

  void* list = nullptr;
  VesselCreateValue(1, VESSEL_LST, 1, &list);
  void* other = nullptr;
  VesselCreateValue(1, VESSEL_VFK, 0, &other);
  // Eleven letters and the terminator are 12 units, so 24 bytes.
  std::memcpy(static_cast<ConvFileKind*>(other)->name, u"PL Scrivlet", 24);
  VesselListItems(static_cast<VesselList*>(list))[0] = other;
  VesselHandle stream = VESSEL_NONE;
  ConvFileKind* chosen = nullptr;
  // The list holds only a format with another name, so nothing matches the HTML file and no stream
  // is opened.
  EXPECT_EQ(VesselOpenEngineStream(0x130001, html.file, static_cast<VesselList*>(list), html.format, &stream, &chosen),
            VESSEL_E_NOFORMAT);
  EXPECT_EQ(stream, VESSEL_NONE);
  VesselFreeValue(list);
}

// Reads every block of vessel's own reader.
std::vector<std::u16string> Blocks(const std::string& path, VareStatus* status) {
  vt::OpenedStream s(path);
  EXPECT_EQ(s.result, 0);
  VareParams p{};
  p.open.mode = 7;
  p.open.streamCount = 1;
  // Points into s, which therefore has to live until VARE_CLOSE; as a local declared before the
  // calls it does.
  p.open.stream = &s.stream;
  p.open.format = s.chosen;
  std::vector<std::u16string> blocks;
  // A refused open returns no blocks and leaves the reason in *status; there is nothing to close.
  if (VesselTextSource(VARE_OPEN, &p, status) != 0) return blocks;
  while (VesselTextSource(VARE_NEXT_BLOCK, &p, status) == VARE_BLOCK_READY) {
    EXPECT_EQ(p.next.bufferCount, 1u);
    TextBlockReader reader(p.next.buffers[0]);
    std::u16string_view name;
    const char16_t* value = nullptr;
    uint16_t count = 0;
    while (reader.Next(&name, &value, &count)) {
      // This reader gives body text only, one value per entry, and the value is copied before the
      // next block is fetched.
      EXPECT_EQ(name, kVareBodyText);
      EXPECT_EQ(count, 1);
      blocks.emplace_back(value);
    }
  }
  EXPECT_EQ(VesselTextSource(VARE_NEXT_BLOCK, &p, status), VARE_NO_MORE_BLOCKS);  // stays at the end
  EXPECT_EQ(VesselTextSource(VARE_CLOSE, &p, status), 0);
  return blocks;
}

TEST(VesselTextReader, BlocksEndAtLineEndsAndJoinToTheText) {
  ScratchDir dir;
  std::string text;
  // In UTF-16 each line is 60 letters, two kanji and CR LF: 64 units, or 7680 for all 120. The
  // changing letter makes lost or swapped lines visible.
  for (int i = 0; i < 120; ++i) text += std::string(60, char('a' + i % 26)) + "日本\r\n";
  text += std::string(4095, 'x') + "\r\n" + std::string(5000, 'y');  // a cut at CR LF, then no line end
  WriteFile(dir / "long.txt", text);
  VareStatus st{};
  std::vector<std::u16string> blocks = Blocks(dir / "long.txt", &st);
  // The text has 7680 + 4097 + 5000 = 16777 units, so with at most 4097 to a block there must be
  // at least five.
  ASSERT_GT(blocks.size(), 3u);
  std::u16string joined;
  for (size_t i = 0; i < blocks.size(); ++i) {
    // 4097 is exactly the line of 4095 "x" with its CR and LF: a block may run one unit past 4096
    // so that the pair is not split.
    EXPECT_LE(blocks[i].size(), 4097u);
    // The last two blocks are exempt: the 5000 "y" have no line end and are too long for one
    // block, so they have to be cut in mid-line.
    if (i + 2 < blocks.size()) {
      EXPECT_EQ(blocks[i].back(), u'\n') << i;
    }
    joined += blocks[i];
  }
  // The expected text is decoded from code page 932, so the bytes written to the file must be in
  // that encoding.
  EXPECT_EQ(joined, *pel::cp932::ToUtf16(text));
}

TEST(VesselTextReader, OtherFormatsGiveNoBlocksAndBadCallsFail) {
  ScratchDir dir;
  WriteFile(dir / "a.html", "<html>x</html>");
  VareStatus st{};
  // The HTML file opens as a stream, yet vessel's text reader has no text to give for it.
  EXPECT_TRUE(Blocks(dir / "a.html", &st).empty());
  VareParams p{};
  EXPECT_EQ(VesselTextSource(VARE_OPEN, &p, &st), -1);  // no stream
  EXPECT_EQ(st.code, VARE_E_STATE);
  int bogus = 0;
  // A context that no successful open produced must be recognised and refused, not used as reader
  // state.
  p.next.context = &bogus;
  // Cleared so that the class checked below cannot be left over from the failed open.
  st = {};
  EXPECT_EQ(VesselTextSource(VARE_NEXT_BLOCK, &p, &st), -1);
  EXPECT_EQ(st.cls, VARE_CLASS_ENGINE);
  EXPECT_EQ(VesselTextSource(VARE_SEARCH_ONCE, &p, &st), -1);
}

TEST(VesselStorages, SubStreamsByNameAndTheClassId) {
  ScratchDir dir;
  const std::string path = dir / "doc.stg";
  const CLSID kClass = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
  {
    // The file is built through the COM interface, not through vessel's own calls, so reading it
    // tests vessel against an independently written storage.
    IStorage* stg = nullptr;
    ASSERT_EQ(StgCreateDocfile(vt::Wide(path).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg),
              S_OK);
    IStream* body = nullptr;
    ASSERT_EQ(stg->CreateStream(u"Body", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &body), S_OK);
    body->Write("hello", 5, nullptr);
    body->Release();
    WriteClassStg(stg, kClass);
    // Committed and released before the path is opened again below.
    stg->Commit(0);
    stg->Release();
  }
  vt::OpenedFile f(path);
  ASSERT_EQ(f.result, 0);
  EXPECT_EQ(f.Name(), u"Compound Document");
  void* name = nullptr;
  VesselCreateValue(1, VESSEL_VFI, 0, &name);
  auto* element = static_cast<VesselElementName*>(name);
  element->kind = 3;
  std::memcpy(element->name, u"Body", 8);
  element->flags = 2;
  VesselHandle body = VESSEL_NONE;
  // The file handle itself serves as the parent here; no storage handle has to be opened first.
  ASSERT_EQ(VesselOpenStream(f.file, 0x10003, name, &body), 0);
  char buffer[16] = {};
  EXPECT_EQ(VesselRead(body, VESSEL_AT_CURRENT, buffer, sizeof buffer, 0, nullptr), 5);
  EXPECT_STREQ(buffer, "hello");
  VesselReleaseStream(body);

  // "None" is as long as "Body", so these 8 bytes replace the old name completely.
  std::memcpy(element->name, u"None", 8);
  EXPECT_LT(VesselOpenStream(f.file, 0x10003, name, &body), 0);
  element->kind = 26;  // by number: the pair (6, 2) names no stream of this file
  element->pair[0] = 6, element->pair[1] = 2;
  EXPECT_EQ(VesselOpenStream(f.file, 0x10003, name, &body), STG_E_FILENOTFOUND);
  // A kind the call does not accept is an error in the value, distinct from an element that is not
  // there.
  element->kind = 7;
  EXPECT_EQ(VesselOpenStream(f.file, 0x10003, name, &body), VESSEL_E_VALUE);
  VesselFreeValue(name);

  void* key = nullptr;
  VesselCreateValue(1, VESSEL_VII, 0, &key);
  *static_cast<uint32_t*>(key) = VESSEL_KEY_STORAGE;
  void* info = nullptr;
  ASSERT_EQ(VesselStorageInfo(f.file, 0x10000, key, &info, 0), 0);
  CLSID read{};
  // The class id starts at byte 132 of the returned block, a fixed position callers rely on.
  std::memcpy(&read, static_cast<char*>(info) + 132, sizeof read);
  EXPECT_EQ(read, kClass);
  VesselFreeValue(info);
  VesselFreeValue(key);
}

TEST(VesselExports, OrdinalsResolveToTheFunctions) {
  // Loaded by name while the expected addresses come from the linked functions, so the test holds
  // only if both are the same library image.
  HMODULE lib = LoadLibraryA("vessel.dll");
  ASSERT_NE(lib, nullptr);
  struct {
    WORD ordinal;
    FARPROC proc;
  } expected[] = {
      {11, reinterpret_cast<FARPROC>(&VesselReadiness)},   {12, reinterpret_cast<FARPROC>(&VesselSessionBegin)},
      {13, reinterpret_cast<FARPROC>(&VesselSessionEnd)},  {14, reinterpret_cast<FARPROC>(&VesselCreateValue)},
      {15, reinterpret_cast<FARPROC>(&VesselFreeValue)},   {17, reinterpret_cast<FARPROC>(&VesselAddRef)},
      {20, reinterpret_cast<FARPROC>(&VesselOpenFile)},    {25, reinterpret_cast<FARPROC>(&VesselCloseFile)},
      {29, reinterpret_cast<FARPROC>(&VesselDetectFormat)}, {50, reinterpret_cast<FARPROC>(&VesselOpenEngineStream)},
      {51, reinterpret_cast<FARPROC>(&VesselCloseStream)}, {78, reinterpret_cast<FARPROC>(&VesselRead)},
      {85, reinterpret_cast<FARPROC>(&VesselQueryInfo)},   {99, reinterpret_cast<FARPROC>(&VesselFormatString)},
      {101, reinterpret_cast<FARPROC>(&VesselLoadEngine)}, {102, reinterpret_cast<FARPROC>(&VesselUnloadEngine)},
      {103, reinterpret_cast<FARPROC>(&VesselResolveEntry)},
      {226, reinterpret_cast<FARPROC>(&VesselCreateConversion)},
      {227, reinterpret_cast<FARPROC>(&VesselAttachConversion)},
  };
  // MAKEINTRESOURCEA passes the number in place of a name. Callers that bind by ordinal depend on
  // these numbers, so an entry must keep its number when functions are added.
  for (const auto& e : expected) EXPECT_EQ(GetProcAddress(lib, MAKEINTRESOURCEA(e.ordinal)), e.proc) << e.ordinal;
  int32_t word = 0;
  EXPECT_GE(VesselReadiness(&word), 0);
  EXPECT_EQ(word, 1);
  FreeLibrary(lib);
}

}  // namespace
