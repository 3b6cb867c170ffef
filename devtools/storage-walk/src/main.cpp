// storage-walk [--filter TEXT] [--user NAME] [--password TEXT] [--astext EXT]... [--depth N]
//              [--no-filter] [--progid ID] URL
// Creates a storage provider ("PL.PLSObject.1" unless --progid names another; filestore is
// loaded from beside this program when it is not registered), gives it the user, password and
// file-type filter (such as "1*.txt,<>"), opens URL and walks the tree depth first, always into
// subfolders (to --depth levels, 32 at most): one line per node with its name, size and last
// write time, then the chunks of each document's filter. --astext sets filterdesk's AsText list
// first. Exit status: 0, 1 when the URL does not open, 2 for bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chunkdump/chunkdump.h"
#include "com/owned.h"
#include "storageapi/storage.h"
#include "win32/codepage.h"
#include "win32/process.h"
#include "win32/windows.h"
#include "win32/stateroot.h"

namespace {

using pel::com::ComPtr;

int Usage(FILE* to = stderr) {
  fprintf(to,
          "usage: storage-walk [--filter TEXT] [--user NAME] [--password TEXT] [--astext EXT]... [--depth N]\n"
          "                    [--no-filter] [--progid ID] URL\n");
  if (to == stdout)
    fputs("Walks a storage provider's tree from URL (file:///folder, x-Log:///N, x-mail-imail:///...) and\n"
          "prints every node with its size and time, and the chunks of every document's filter.\n",
          to);
  return to == stdout ? 0 : 2;
}

std::string Shown(LPOLESTR text) {
  std::optional<std::string> sjis = text ? pel::cp932::FromUtf16(text) : std::nullopt;
  return sjis ? pel::cp932::ToUtf8Lossy(*sjis) : std::string();
}

// The provider, created through the class registry or, for filestore, from its library.
ComPtr<IStorageSystem> CreateProvider(const std::string& progId) {
  ComPtr<IStorageSystem> s;
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(progId);
  CLSID clsid{};
  if (wide && SUCCEEDED(CLSIDFromProgID(wide->c_str(), &clsid)) &&
      SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IStorageSystem, s.OutVoid())))
    return s;
  if (progId != "PL.PLSObject.1") return s;
  static HMODULE library = LoadLibraryA("filestore.dll");
  auto get = library ? reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(library, "DllGetClassObject")) : nullptr;
  const CLSID kFileStorage = {0xE8617E53, 0xD3EE, 0x11D0, {0x88, 0xFF, 0x00, 0xC0, 0x4F, 0xC3, 0x3D, 0x8E}};
  ComPtr<IClassFactory> factory;
  if (get && SUCCEEDED(get(kFileStorage, IID_IClassFactory, factory.OutVoid())))
    factory->CreateInstance(nullptr, IID_IStorageSystem, s.OutVoid());
  return s;
}

void Walk(IStorageSystem* node, int depth, int maxDepth, bool filters) {
  std::string indent(size_t(depth) * 2, ' ');
  pel::com::UniqueTaskMem<OLECHAR> name;
  node->GetName(name.put());
  DWORD low = 0, high = 0;
  FILETIME written{};
  bool sized = SUCCEEDED(node->GetSize(&low, &high));
  bool timed = SUCCEEDED(node->GetLastWriteTime(&written));
  LONG children = 0;
  node->GetChildCount(&children);
  printf("%s%s", indent.c_str(), Shown(name.get()).c_str());
  if (children) printf("/ (%ld)", long(children));
  if (sized) printf("  %llu bytes", (unsigned long long)(uint64_t(high) << 32 | low));
  if (timed) printf("  %s", chunkdump::LocalTime(written).c_str());
  printf("\n");
  if (filters) {
    ComPtr<IFilter> filter;
    HRESULT hr = node->GetFilter(filter.Out());
    if (SUCCEEDED(hr) && filter) {
      hr = chunkdump::Dump(filter.Get(), 0, {}, false, indent + "  ", stdout);
      if (FAILED(hr)) printf("%s  filter: %s\n", indent.c_str(), chunkdump::Describe(hr).c_str());
    } else if (hr != FILTERDESK_E_NO_TEXT && FAILED(hr)) {
      printf("%s  filter: %s\n", indent.c_str(), chunkdump::Describe(hr).c_str());
    }
  }
  if (depth >= maxDepth) return;
  for (;;) {
    ComPtr<IStorageSystem> child;
    HRESULT hr = node->NextChild(child.Out());
    if (hr != S_OK || !child) {
      if (FAILED(hr)) printf("%s  children: %s\n", indent.c_str(), chunkdump::Describe(hr).c_str());
      return;
    }
    Walk(child.Get(), depth + 1, maxDepth, filters);
  }
}

}  // namespace

int main() {
  const std::vector<std::string>& args = pel::win32::ProgramArguments();
  for (size_t i = 1; i < args.size(); ++i)
    if (args[i] == "--help") return Usage(stdout);
  pel::RequireStateRoot("storage-walk");
  std::string filter, user, password, url, progId = "PL.PLSObject.1";
  bool haveFilter = false, haveUser = false, havePassword = false, filters = true;
  std::vector<std::string> asText;
  int depth = 32;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool more = i + 1 < args.size();
    if (a == "--filter" && more) {
      filter = args[++i];
      haveFilter = true;
    } else if (a == "--user" && more) {
      user = args[++i];
      haveUser = true;
    } else if (a == "--password" && more) {
      password = args[++i];
      havePassword = true;
    } else if (a == "--astext" && more) {
      asText.push_back(args[++i]);
    } else if (a == "--depth" && more) {
      depth = atoi(args[++i].c_str());
      if (depth < 0 || depth > 32) return Usage();
    } else if (a == "--progid" && more) {
      progId = args[++i];
    } else if (a == "--no-filter") {
      filters = false;
    } else if (a.empty() || a[0] == '-' || !url.empty()) {
      if (!a.empty() && a[0] == '-') fprintf(stderr, "storage-walk: unknown option %s\n", a.c_str());
      return Usage();
    } else {
      url = a;
    }
  }
  if (url.empty()) return Usage();
  chunkdump::SetFilterOptions(asText, "");
  CoInitialize(nullptr);
  int status = 0;
  {
    ComPtr<IStorageSystem> root = CreateProvider(progId);
    std::optional<std::u16string> wideUrl = pel::cp932::ToUtf16(url);
    std::optional<std::u16string> wideUser = pel::cp932::ToUtf16(user), widePassword = pel::cp932::ToUtf16(password);
    if (!root) {
      fprintf(stderr, "storage-walk: the provider %s cannot be created\n", progId.c_str());
      status = 2;
    } else if (!wideUrl || !wideUser || !widePassword) {
      status = Usage();
    } else {
      root->SetOptions(haveUser ? wideUser->c_str() : nullptr, havePassword ? widePassword->c_str() : nullptr,
                       haveFilter ? ULONG(filter.size() + 1) : 0, reinterpret_cast<const BYTE*>(filter.c_str()));
      HRESULT hr = root->Open(wideUrl->c_str());
      if (FAILED(hr)) {
        printf("Open: %s\n", chunkdump::Describe(hr).c_str());
        status = 1;
      } else {
        Walk(root.Get(), 0, depth, filters);
      }
    }
  }
  CoUninitialize();
  fflush(stdout);
  return status;
}
