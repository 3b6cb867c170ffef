// Walking folders: the file-type filter, URL forms, names that are too long, counts and the
// storage nodes' own answers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "support.h"
#include "win32/path.h"

namespace {

using fst::ChildNames;
using fst::OpenRoot;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

struct Folder {
  Folder() {
    WriteFile(dir / "a.txt", "alpha\r\n");
    WriteFile(dir / "b.doc", "beta\n");
    WriteFile(dir / "readme", "read me\n");
    CreateDirectoryA((dir / "sub").c_str(), nullptr);
    CreateDirectoryA((dir / "sub.txt.d").c_str(), nullptr);
    WriteFile(dir / "sub/c.txt", "gamma\n");
  }
  std::string Url() const { return "file:///" + dir.path(); }
  ScratchDir dir;
};

TEST(FilestoreWalk, TheFileTypeFilterChoosesFilesAndFoldersAlwaysCome) {
  fst::Registered com;
  Folder f;
  struct {
    const char* filter;
    std::set<std::string> names;
  } cases[] = {
      {"1*.txt,<>", {"a.txt", "readme", "sub", "sub.txt.d"}},
      {"0*.txt", {"b.doc", "readme", "sub", "sub.txt.d"}},
      {"1*.DOC", {"b.doc", "sub", "sub.txt.d"}},
      {"1", {"sub", "sub.txt.d"}},  // one empty pattern: no file (all files is no filter text)
      {nullptr, {"a.txt", "b.doc", "readme", "sub", "sub.txt.d"}},
  };
  for (const auto& c : cases) {
    auto root = OpenRoot(f.Url(), c.filter);
    ASSERT_TRUE(root);
    EXPECT_EQ(ChildNames(root.Get()), c.names) << (c.filter ? c.filter : "(none)");
    LONG count = -1;
    EXPECT_EQ(root->GetChildCount(&count), S_OK);
    EXPECT_EQ(size_t(count), c.names.size());
    // Reset starts the walk again.
    EXPECT_EQ(root->ResetChildren(), S_OK);
    EXPECT_EQ(ChildNames(root.Get()).size(), c.names.size());
  }
}

TEST(FilestoreWalk, AReferenceTimeHandsOutOnlyFilesWrittenAfterIt) {
  fst::Registered com;
  Folder f;
  // Unix seconds to a file time.
  auto at = [](time_t t) {
    const uint64_t v = (uint64_t(t) + 11644473600ull) * 10000000ull;
    return FILETIME{DWORD(v), DWORD(v >> 32)};
  };
  auto touch = [&](const std::string& name, time_t t) {
    timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (f.dir / name).c_str(), times, 0), 0) << name;
  };
  for (const char* old : {"a.txt", "b.doc", "readme", "sub/c.txt"}) touch(old, 1700000000);
  WriteFile(f.dir / "new.txt", "new\n");
  WriteFile(f.dir / "sub/d.txt", "delta\n");
  touch("new.txt", 1700000600);
  touch("sub/d.txt", 1700000600);
  struct {
    time_t since;
    LONG subfolders;
    std::set<std::string> listed;
  } cases[] = {
      {1700000300, 1, {"new.txt", "d.txt"}},
      {1700000300, 0, {"new.txt"}},
      {1700000600, 1, {}},  // written at the reference time: taken by the run that set it
      {1600000000, 1, {"a.txt", "b.doc", "readme", "c.txt", "new.txt", "d.txt"}},
  };
  for (const auto& c : cases) {
    auto root = fst::Create();
    pel::com::ComPtr<IStorageUrlAccess> access;
    ASSERT_EQ(root->QueryInterface(IID_IStorageUrlAccess, access.OutVoid()), S_OK);
    FILETIME since = at(c.since);
    ASSERT_EQ(access->SetReferenceTime(&since), S_OK);
    ASSERT_EQ(access->Open(fst::Wide(f.Url()).c_str()), S_OK);
    std::set<std::string> listed;
    for (;;) {
      IStorageSystem* node = nullptr;
      if (access->NextNode(&node, c.subfolders, 0) != S_OK) {
        EXPECT_EQ(node, nullptr);
        break;
      }
      listed.insert(fst::NameOf(node));
      node->Release();
    }
    EXPECT_EQ(listed, c.listed) << c.since << " " << c.subfolders;
    // A walk by children meets the same files, and every folder on the way.
    access->ResetChildren();
    std::set<std::string> top = ChildNames(access.Get());
    EXPECT_TRUE(top.count("sub") && top.count("sub.txt.d"));
    EXPECT_EQ(top.count("new.txt"), c.listed.count("new.txt"));
    EXPECT_EQ(top.count("a.txt"), c.listed.count("a.txt"));
  }
}

TEST(FilestoreWalk, ChildrenCarryTheFilterAndTheirUrls) {
  fst::Registered com;
  Folder f;
  auto root = OpenRoot(f.Url(), "1*.txt");
  IStorageSystem* child = nullptr;
  pel::com::ComPtr<IStorageSystem> sub;
  while (root->NextChild(&child) == S_OK) {
    if (fst::NameOf(child) == "sub") sub = pel::com::ComPtr<IStorageSystem>(child, false);
    else child->Release();
  }
  ASSERT_TRUE(sub);
  EXPECT_EQ(ChildNames(sub.Get()), std::set<std::string>{"c.txt"});
  sub->ResetChildren();
  ASSERT_EQ(sub->NextChild(&child), S_OK);
  LPOLESTR scheme = nullptr, host = nullptr, path = nullptr;
  ASSERT_EQ(child->GetUrlParts(&scheme, &host, &path), S_OK);
  // The builder joins them as scheme "://" host "/" path.
  std::string url = fst::Narrow(scheme) + "://" + fst::Narrow(host) + "/" + fst::Narrow(path);
  EXPECT_EQ(url, "file:///" + f.dir.path() + "/sub/c.txt");
  CoTaskMemFree(scheme);
  CoTaskMemFree(host);
  CoTaskMemFree(path);
  // A file has no children.
  IStorageSystem* none = reinterpret_cast<IStorageSystem*>(1);
  EXPECT_EQ(child->NextChild(&none), S_OK);
  EXPECT_EQ(none, nullptr);
  LONG count = -1;
  EXPECT_EQ(child->GetChildCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  DWORD low = 0, high = 1;
  EXPECT_EQ(child->GetSize(&low, &high), S_OK);
  EXPECT_EQ(low, 6u);
  EXPECT_EQ(high, 0u);
  LONG readable = 0, kind = 1;
  EXPECT_EQ(child->CheckAccess(&readable, &kind), S_OK);
  EXPECT_EQ(readable, 1);
  child->Release();
}

// A walk answers times and sizes from its folder listing: they must be those an object opened
// on the same URL reads through a handle, for every kind of entry, and a pipe stays refused.
TEST(FilestoreWalk, WalkedChildrenAnswerTimesAndSizesAsAnOpenedObject) {
  fst::Registered com;
  Folder f;
  WriteFile(f.dir / "big.txt", std::string(70000, 'x'));
  ASSERT_EQ(symlink((f.dir.path() + "/a.txt").c_str(), (f.dir.path() + "/link.txt").c_str()), 0);
  ASSERT_EQ(symlink((f.dir.path() + "/sub").c_str(), (f.dir.path() + "/linkdir").c_str()), 0);
  ASSERT_EQ(mkfifo((f.dir.path() + "/pipe.txt").c_str(), 0600), 0);
  ASSERT_EQ(symlink((f.dir.path() + "/nothing.txt").c_str(), (f.dir.path() + "/dangling.txt").c_str()), 0);
  WriteFile(f.dir / ".hidden.txt", "h\n");
  // A name beyond ASCII (CP932 in the system's form, UTF-8 on the disk).
  const std::string japanese = "\x95\xb6\x8f\x91.txt", onDisk = "\xe6\x96\x87\xe6\x9b\xb8.txt";
  WriteFile(f.dir / onDisk, "bun\n");
  const timespec old[2] = {{1500000000, 0}, {1500000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (f.dir.path() + "/a.txt").c_str(), old, 0), 0);
  auto root = OpenRoot(f.Url());
  ASSERT_TRUE(root);
  std::set<std::string> seen;
  for (;;) {
    IStorageSystem* raw = nullptr;
    if (root->NextChild(&raw) != S_OK || !raw) break;
    pel::com::ComPtr<IStorageSystem> child(raw, false);
    const std::string name = fst::NameOf(child.Get());
    seen.insert(name);
    auto opened = OpenRoot(f.Url() + "/" + name);
    ASSERT_TRUE(opened) << name;
    LPOLESTR scheme = nullptr, host = nullptr, path = nullptr;
    ASSERT_EQ(child->GetUrlParts(&scheme, &host, &path), S_OK);
    EXPECT_EQ(fst::Narrow(scheme) + "://" + fst::Narrow(host) + "/" + fst::Narrow(path), f.Url() + "/" + name);
    CoTaskMemFree(scheme);
    CoTaskMemFree(host);
    CoTaskMemFree(path);
    FILETIME walked{}, direct{};
    const HRESULT walkedTime = child->GetLastWriteTime(&walked), directTime = opened->GetLastWriteTime(&direct);
    EXPECT_EQ(walkedTime, directTime) << name;
    if (name == "pipe.txt" || name == "dangling.txt") {
      EXPECT_EQ(walkedTime, E_FAIL) << name;
      continue;
    }
    ASSERT_EQ(walkedTime, S_OK) << name;
    EXPECT_EQ(walked.dwLowDateTime, direct.dwLowDateTime) << name;
    EXPECT_EQ(walked.dwHighDateTime, direct.dwHighDateTime) << name;
    DWORD wl = 1, wh = 1, dl = 2, dh = 2;
    EXPECT_EQ(child->GetSize(&wl, &wh), S_OK) << name;
    EXPECT_EQ(opened->GetSize(&dl, &dh), S_OK) << name;
    EXPECT_EQ(wl, dl) << name;
    EXPECT_EQ(wh, dh) << name;
    if (name == "big.txt") {
      EXPECT_EQ(wl, 70000u);
    }
    if (name == "sub" || name == "linkdir") {
      EXPECT_EQ(wl, 0u) << name;
    }
  }
  for (std::string name : {"a.txt", "big.txt", "link.txt", "pipe.txt", "dangling.txt", ".hidden.txt", japanese.c_str()})
    EXPECT_TRUE(seen.count(name)) << name;
  // One folder reached twice (through the link) is handed out once.
  EXPECT_EQ(seen.count("linkdir") + seen.count("sub"), 1u);
}

TEST(FilestoreWalk, UrlFormsOfDrivesAndLinuxPaths) {
  fst::Registered com;
  Folder f;
  ASSERT_TRUE(pel::win32::SetDriveFolder('D', f.dir.path()));
  for (std::string url : std::vector<std::string>{"file:///D:/sub", "file:///D:/sub/", "D:\\sub", "file:///" + f.dir.path() + "/sub",
                          "file://" + f.dir.path() + "/sub", f.dir.path() + "/sub"}) {
    auto root = OpenRoot(url);
    ASSERT_TRUE(root);
    EXPECT_EQ(ChildNames(root.Get()), std::set<std::string>{"c.txt"}) << url;
  }
  auto root = OpenRoot("file:///D:/sub");
  IStorageSystem* child = nullptr;
  ASSERT_EQ(root->NextChild(&child), S_OK);
  LPOLESTR path = nullptr;
  ASSERT_EQ(child->GetUrlParts(nullptr, nullptr, &path), S_OK);
  EXPECT_EQ(fst::Narrow(path), "D:/sub/c.txt");
  CoTaskMemFree(path);
  child->Release();
}

TEST(FilestoreWalk, NamesThatMakeThePathTooLongAreSkippedAndLogged) {
  ScratchDir logs;
  fst::SetSetting("Log", 1);
  fst::SetSetting("LogFileName", logs / "filestore.log");
  fst::Registered com;
  ScratchDir dir;
  const size_t fit = 258 - dir.path().size();  // folder and name: 258 bytes
  WriteFile(dir / std::string(fit, 'a'), "x");
  WriteFile(dir / std::string(fit + 1, 'b'), "x");  // 259: never handed out
  auto root = OpenRoot("file:///" + dir.path());
  std::set<std::string> names = ChildNames(root.Get());
  EXPECT_EQ(names, std::set<std::string>{std::string(fit, 'a')});
  LONG count = 0;
  root->GetChildCount(&count);
  EXPECT_EQ(count, 1);
  std::string log = pel::testing::ReadFile(logs / "filestore.log");
  EXPECT_NE(log.find("Path Too Long"), std::string::npos);
  EXPECT_NE(log.find(std::string(fit + 1, 'b')), std::string::npos);
}

TEST(FilestoreWalk, OpenFailures) {
  fst::Registered com;
  ScratchDir dir;
  OpenRoot("file:///" + dir.path() + "/missing", nullptr, STORAGE_E_OTHER);
  OpenRoot("file:///" + dir.path() + "/" + std::string(300, 'x'), nullptr, STORAGE_E_OTHER);
  OpenRoot("file://///server/share/dir", nullptr, STORAGE_E_NET_PATH);
}

TEST(FilestoreWalk, PropertiesAndIdentity) {
  fst::Registered com;
  auto s = fst::Create();
  FULLPROPSPEC property{};
  DWORD type = 0;
  std::vector<std::pair<PROPID, DWORD>> rows;
  while (s->NextProperty(&property, &type) == S_OK) rows.emplace_back(property.psProperty.propid, type);
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[4], std::make_pair(PROPID(13), DWORD(VT_DATE)));
  EXPECT_EQ(rows[6], std::make_pair(PROPID(19), DWORD(VT_BSTR)));
  EXPECT_EQ(rows[7], std::make_pair(PROPID(0x31000009), DWORD(VT_I4)));
  EXPECT_EQ(s->ResetProperties(), S_OK);
  EXPECT_EQ(s->NextProperty(&property, &type), S_OK);
  EXPECT_EQ(property.guidPropSet, FMTID_SummaryInformation);

  // Both identifiers of each table give the same pointer.
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(s->QueryInterface(IID_IStorageUrlAccess, &a), S_OK);
  EXPECT_EQ(a, s.Get());
  auto* access = static_cast<IStorageUrlAccess*>(a);
  EXPECT_EQ(access->Reserved17(), S_OK);
  EXPECT_EQ(access->SetReferenceTime(nullptr), E_POINTER);
  access->Release();
  ASSERT_EQ(s->QueryInterface(IID_IStorageNode, &a), S_OK);
  ASSERT_EQ(s->QueryInterface(IID_IStorageNode2, &b), S_OK);
  EXPECT_EQ(a, b);
  static_cast<IStorageNode*>(a)->Release();
  static_cast<IStorageNode*>(b)->Release();
  EXPECT_EQ(s->QueryInterface(IID_IStorageOptions, &a), E_NOINTERFACE);

  pel::com::ComPtr<IUnknown> aggregated;
  IUnknown* outer = s.Get();
  EXPECT_EQ(CoCreateInstance(CLSID_FileStorage, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, aggregated.OutVoid()),
            CLASS_E_NOAGGREGATION);
}

}  // namespace

namespace {

using providertest::ClassesDefault;

TEST(FilestoreServer, RegistrationAndTheClassObject) {
  const std::string library = pel::testing::BinPath("filestore.so");
  {
    fst::Registered com;
    const std::string clsidKey = "CLSID\\{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}";
    EXPECT_EQ(ClassesDefault("PL.PLSObject.1"), "Pellucrane Container Document object");
    EXPECT_EQ(ClassesDefault("PL.PLSObject.1\\CLSID"), "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}");
    EXPECT_EQ(ClassesDefault(clsidKey + "\\ProgID"), "PL.PLSObject.1");
    HMODULE module = LoadLibraryA(library.c_str());
    auto getClass = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
    void* factory = nullptr;
    EXPECT_EQ(getClass(CLSID_NULL, IID_IClassFactory, &factory), E_FAIL);
    FreeLibrary(module);
  }
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/u", "/s", library}), 0);
  EXPECT_EQ(ClassesDefault("PL.PLSObject.1"), std::nullopt);
  EXPECT_EQ(ClassesDefault("CLSID\\{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}"), "Pellucrane Container Document object");
}

}  // namespace
