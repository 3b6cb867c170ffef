// filterdesk as its clients use it: loaded by name, LoadIFilter on files of every kind, the
// options, the system's filter route, the source size, registration and the exports.
#include <cstring>

#include "providertest.h"
#include "sundries32/sundries32.h"
#include "support.h"

namespace {

using pel::testing::ScratchDir;
using pel::testing::WriteFile;

std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "行" + std::to_string(i) + " のテキスト、notes line\r\n";
  return text;
}

TEST(FilterdeskLoad, PlainTextGivesNumberedChunksWithParagraphBreaks) {
  fdt::SetAsText("txt");
  ScratchDir dir;
  const std::string text = Lines(400);  // several blocks
  WriteFile(dir / "notes.txt", text);
  fdt::Filterdesk fd;
  IFilter* f = nullptr;
  ASSERT_EQ(fd.Load(dir / "notes.txt", &f), S_OK);
  std::vector<fdt::Chunk> chunks = fdt::Chunks(f, IFILTER_INIT_CANON_PARAGRAPHS, {fdt::kContents});
  ASSERT_GT(chunks.size(), 2u);
  std::u16string joined;
  for (size_t i = 0; i < chunks.size(); ++i) {
    const STAT_CHUNK& s = chunks[i].stat;
    EXPECT_EQ(s.idChunk, i);
    EXPECT_EQ(s.flags, CHUNK_TEXT);
    EXPECT_EQ(s.locale, 0x411u);
    EXPECT_EQ(s.attribute.guidPropSet, FMTID_Storage);
    EXPECT_EQ(s.attribute.psProperty.propid, 19u);
    joined += chunks[i].text;
  }
  std::u16string expected = fdt::Wide(text);
  for (size_t at = 0; (at = expected.find(u"\r\n", at)) != std::u16string::npos; at += 2)
    expected.replace(at, 2, std::u16string(u"\u2029\0", 2));
  EXPECT_EQ(joined, expected);

  // Init again restarts the walk; the file is the filter's current file.
  EXPECT_EQ(fdt::Chunks(f, 0).size(), chunks.size());
  IPersistFile* persist = nullptr;
  ASSERT_EQ(f->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)), S_OK);
  LPOLESTR current = nullptr;
  ASSERT_EQ(persist->GetCurFile(&current), S_OK);
  EXPECT_EQ(std::u16string(current), fdt::Wide(dir / "notes.txt"));
  CoTaskMemFree(current);
  persist->Release();
  f->Release();
}

TEST(FilterdeskLoad, FilesNoRouteTakes) {
  fdt::SetAsText("txt");
  ScratchDir dir;
  WriteFile(dir / "notes.doc", "text, but not of a listed extension\n");
  WriteFile(dir / "data.bin", std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08", 9));
  WriteFile(dir / "page.html", "<html><body>x</body></html>");  // taken by the HTML engine
  WriteFile(dir / "held.txt", "x\n");
  WriteFile(dir / "table.csv", "a,b\n");
  HANDLE held = CreateFileA((dir / "held.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  struct {
    std::string path;
    HRESULT expected;
  } cases[] = {
      {dir / "notes.doc", FILTERDESK_E_NO_TEXT},     {dir / "data.bin", FILTERDESK_E_NO_TEXT},
      {dir / "page.html", S_OK},                     {dir / "missing.txt", FILTERDESK_E_NO_TEXT},
      {dir.path(), FILTERDESK_E_NO_TEXT},            {dir / std::string(300, 'a') + ".txt", FILTERDESK_E_NO_TEXT},
      {dir / "held.txt", FILTERDESK_E_CANNOT_LOAD},  {dir / "table.csv", S_OK},  // CSV needs no AsText entry
  };
  fdt::Filterdesk fd;
  for (const auto& c : cases) {
    IFilter* f = reinterpret_cast<IFilter*>(1);
    EXPECT_EQ(fd.Load(c.path, &f), c.expected) << c.path;
    if (c.expected != S_OK) {
      EXPECT_EQ(f, nullptr);
    } else if (f) {
      f->Release();
    }
  }
  CloseHandle(held);
}

TEST(FilterdeskLoad, FilesAboveTheSizeLimitGetNoFilter) {
  fdt::SetAsText("txt");
  fdt::SetMaxSize("100");
  ScratchDir dir;
  WriteFile(dir / "big.txt", std::string(101, 'x'));
  WriteFile(dir / "small.txt", std::string(100, 'x'));
  fdt::Filterdesk fd;
  IFilter* f = nullptr;
  EXPECT_EQ(fd.Load(dir / "big.txt", &f), FILTERDESK_E_TOO_LARGE);
  ASSERT_EQ(fd.Load(dir / "small.txt", &f), S_OK);
  f->Release();
}

TEST(FilterdeskLoad, ASizeLimitThatIsNotANumberLimitsNothing) {
  fdt::SetAsText("txt");
  fdt::SetMaxSize("10k");
  ScratchDir dir;
  WriteFile(dir / "big.txt", std::string(20000, 'x'));
  fdt::Filterdesk fd;
  IFilter* f = nullptr;
  ASSERT_EQ(fd.Load(dir / "big.txt", &f), S_OK);
  f->Release();
}

class FilterdeskSystemRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    HMODULE addin = LoadLibraryA(pel::testing::BinPath("filterdesk_testaddin.so").c_str());
    ASSERT_NE(addin, nullptr);
    auto reg = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(addin, "DllRegisterServer"));
    ASSERT_EQ(reg(), S_OK);
    FreeLibrary(addin);
  }
  void TearDown() override { CoUninitialize(); }
};

// A stand-in for a caller's object that aggregates the filter.
struct Outer final : IUnknown {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

TEST_F(FilterdeskSystemRoute, RegisteredFilterTakesWhatTheEmulatorDoesNot) {
  fdt::SetAsText("txt");
  ScratchDir dir;
  WriteFile(dir / "a.xyz", std::string(64, '\x01'));  // no format the emulator reads
  WriteFile(dir / "a.txt", "plain\n");
  fdt::Filterdesk fd;
  Outer outer;
  IFilter* f = nullptr;
  ASSERT_EQ(fd.Load(dir / "a.xyz", &f), S_OK);
  std::vector<fdt::Chunk> chunks = fdt::Chunks(f, 0);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].text, u"text of the system filter");
  f->Release();
  // With an outer object only the system's route is tried.
  ASSERT_EQ(fd.Load(dir / "a.xyz", &f, &outer), S_OK);
  f->Release();
  EXPECT_EQ(fd.Load(dir / "a.txt", &f, &outer), E_OUTOFMEMORY);
  EXPECT_EQ(f, nullptr);
  // A registered filter that cannot load the file.
  EXPECT_EQ(fd.Load(dir / "missing.xyz", &f), FILTERDESK_E_CANNOT_LOAD);
}

// "source.siz" as the builder writes it: the 128-byte header, then the enciphered total.
std::string SizeFile(uint64_t total) {
  std::string header(128, '\0');
  std::memcpy(&header[0], "SIZ     ", 8);
  std::memcpy(&header[8], "LWDBBLDJ", 8);
  header[18] = 0;
  header[19] = 1;
  header[20] = 2;
  header[21] = '\x99';
  header[22] = '\x12';
  header[23] = '\x31';
  std::memcpy(&header[60], "\x19\x89\x02\x22", 4);
  std::string name = "source.siz";
  name.resize(64, ' ');
  std::memcpy(&header[64], name.data(), 64);
  BYTE block[8];
  for (int i = 0; i < 8; ++i) block[i] = BYTE(total >> (8 * i));
  BYTE key[SUN_KEY_BYTES] = {'M', 'E', 'R', 'V', 'O', 'T', 'A', 'L'};
  SunCipherKeySetup(key);
  SunEncipher(block, 8, key);
  return header + std::string(reinterpret_cast<char*>(block), 8);
}

TEST(FilterdeskSourceSize, ReadsTheBuildersTotal) {
  ScratchDir dir;
  WriteFile(dir / "source.siz", SizeFile(0x0000000123456789ull));
  fdt::Filterdesk fd;
  LONG high = 0, low = 0;
  ASSERT_EQ(fd.size(fdt::Wide(dir.path()).c_str(), &high, &low), S_OK);
  EXPECT_EQ(high, 1);
  EXPECT_EQ(uint32_t(low), 0x23456789u);
  {
    providertest::HeldPeer reader({"filterdesk_holdfile", dir / "source.siz", "r"});  // another process reads it
    high = low = 0;
    ASSERT_EQ(fd.size(fdt::Wide(dir.path() + "/").c_str(), &high, &low), S_OK);
    EXPECT_EQ(uint32_t(low), 0x23456789u);
  }
  {
    providertest::HeldPeer writer({"filterdesk_holdfile", dir / "source.siz", "none"});  // held as a build holds it: no sharing
    EXPECT_EQ(fd.size(fdt::Wide(dir.path()).c_str(), &high, &low), E_FAIL);
  }
  WriteFile(dir / "source.siz", SizeFile(7).substr(0, 135));
  EXPECT_EQ(fd.size(fdt::Wide(dir.path()).c_str(), &high, &low), E_FAIL);
  EXPECT_EQ(fd.size(fdt::Wide(dir / "none").c_str(), &high, &low), E_FAIL);
}

using providertest::ClassesDefault;

TEST(FilterdeskServer, RegistrationClassFactoryAndExports) {
  const std::string library = pel::testing::BinPath("filterdesk.so");
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", library}), 0);
  const std::string clsidKey = "CLSID\\{5DD3D310-AB30-11D0-88F0-00C04FC33D8E}";
  EXPECT_EQ(ClassesDefault("PL.IFEmulator.1"), "Pellucrane IF Emulator");
  EXPECT_EQ(ClassesDefault("PL.IFEmulator.1\\CLSID"), "{5DD3D310-AB30-11D0-88F0-00C04FC33D8E}");
  EXPECT_EQ(ClassesDefault(clsidKey + "\\ProgID"), "PL.IFEmulator.1");

  CoInitialize(nullptr);
  IPersistFile* persist = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_IFEmulator, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFile,
                             reinterpret_cast<void**>(&persist)),
            S_OK);
  CLSID cls{};
  EXPECT_EQ(persist->GetClassID(&cls), S_OK);
  EXPECT_EQ(cls, CLSID_IFEmulator);
  LPOLESTR current = nullptr;
  EXPECT_EQ(persist->GetCurFile(&current), E_FAIL);  // nothing loaded
  IFilter* f = nullptr;
  ASSERT_EQ(persist->QueryInterface(IID_IFilter, reinterpret_cast<void**>(&f)), S_OK);
  ULONG flags = 0;
  EXPECT_EQ(f->Init(0, 0, nullptr, &flags), E_FAIL);
  STAT_CHUNK chunk{};
  EXPECT_EQ(f->GetChunk(&chunk), E_FAIL);
  void* other = nullptr;
  EXPECT_EQ(f->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
  f->Release();

  HMODULE module = GetModuleHandleA("filterdesk.so");
  ASSERT_NE(module, nullptr);
  auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, MAKEINTRESOURCEA(3)));
  EXPECT_EQ(canUnload(), S_FALSE);  // an emulator is alive
  persist->Release();
  EXPECT_EQ(canUnload(), S_OK);

  Outer outer;
  IUnknown* aggregated = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_IFEmulator, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&aggregated)),
            CLASS_E_NOAGGREGATION);
  auto getClass = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, MAKEINTRESOURCEA(4)));
  void* factory = nullptr;
  ASSERT_EQ(getClass(CLSID_PLFileFilter, IID_IClassFactory, &factory), S_OK);
  static_cast<IClassFactory*>(factory)->Release();
  CLSID unknown{};
  unknown.Data1 = 1;
  EXPECT_EQ(getClass(unknown, IID_IClassFactory, &factory), E_FAIL);
  auto bind = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, MAKEINTRESOURCEA(1)));
  EXPECT_EQ(bind(), E_NOTIMPL);
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(8)), GetProcAddress(module, "LoadIFilter"));
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(7)), GetProcAddress(module, "GetSizeOfSourceFile"));
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(2)), GetProcAddress(module, "CheckFilter"));
  CoUninitialize();

  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/u", "/s", library}), 0);
  EXPECT_EQ(ClassesDefault("PL.IFEmulator.1"), std::nullopt);
  EXPECT_EQ(ClassesDefault(clsidKey + "\\InprocServer32"), std::nullopt);
  EXPECT_EQ(ClassesDefault(clsidKey), "Pellucrane IF Emulator");  // the class key stays
}

}  // namespace
