// ifilter-dump [--astext EXT]... [--maxsize N] [--flags N] [--attr A]... [--text] FILE
// Loads filterdesk by name, asks LoadIFilter for FILE's filter and prints every chunk: its id,
// kind, flags, locale and attribute, then its text (control characters, U+2029 and U+0000
// escaped) or value. --astext and --maxsize set filterdesk's options first (AsText list,
// FileMaxSize). --flags are the Init flags (default 0x10: every attribute); --attr asks for
// "contents", "all" or set/id (summary/2, storage/19, document/0x31000009). --text writes only
// the text, in Shift-JIS. Exit status: 0, 1 when no filter was given (its code is printed), 2
// for bad usage, 3 when the filter failed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chunkdump/chunkdump.h"
#include "storageapi/storage.h"
#include "win32/codepage.h"
#include "win32/process.h"
#include "win32/owned.h"
#include "win32/windows.h"
#include "win32/stateroot.h"

namespace {

int Usage() {
  fprintf(stderr, "usage: ifilter-dump [--astext EXT]... [--maxsize N] [--flags N] [--attr A]... [--text] FILE\n");
  return 2;
}

typedef HRESULT (*LoadIFilterProc)(LPCOLESTR, IUnknown*, IFilter**);

}  // namespace

int main() {
  pel::RequireStateRoot("ifilter-dump");
  const std::vector<std::string>& args = pel::win32::ProgramArguments();
  std::vector<std::string> asText;
  std::string maxSize, file;
  ULONG flags = IFILTER_INIT_APPLY_INDEX_ATTRIBUTES;
  std::vector<FULLPROPSPEC> attributes;
  bool textOnly = false, flagsGiven = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool more = i + 1 < args.size();
    if (a == "--astext" && more) {
      asText.push_back(args[++i]);
    } else if (a == "--maxsize" && more) {
      maxSize = args[++i];
    } else if (a == "--flags" && more) {
      flags = ULONG(strtoul(args[++i].c_str(), nullptr, 0));
      flagsGiven = true;
    } else if (a == "--attr" && more) {
      if (args[i + 1] == "all") {
        ++i;
        flags |= IFILTER_INIT_APPLY_INDEX_ATTRIBUTES;
      } else if (!chunkdump::ParseAttribute(args[++i], &attributes)) {
        return Usage();
      }
    } else if (a == "--text") {
      textOnly = true;
    } else if (a.empty() || a[0] == '-' || !file.empty()) {
      return Usage();
    } else {
      file = a;
    }
  }
  if (file.empty()) return Usage();
  if (textOnly && !flagsGiven && attributes.empty()) flags = 0;  // the body text only

  chunkdump::SetFilterOptions(asText, maxSize);
  char full[MAX_PATH];
  if (!GetFullPathNameA(file.c_str(), sizeof full, full, nullptr)) {
    fprintf(stderr, "ifilter-dump: bad path\n");
    return 2;
  }
  std::optional<std::u16string> path = pel::cp932::ToUtf16(full);
  if (!path) return Usage();

  CoInitialize(nullptr);
  pel::win32::UniqueLibrary filterdesk(LoadLibraryA("filterdesk.dll"));
  auto load =
      filterdesk ? reinterpret_cast<LoadIFilterProc>(GetProcAddress(filterdesk.get(), "LoadIFilter")) : nullptr;
  if (!load) {
    fprintf(stderr, "ifilter-dump: filterdesk could not be loaded\n");
    return 3;
  }
  IFilter* filter = nullptr;
  HRESULT hr = load(path->c_str(), nullptr, &filter);
  int status = 0;
  if (FAILED(hr) || !filter) {
    printf("LoadIFilter: %s\n", chunkdump::Describe(hr).c_str());
    status = 1;
  } else {
    hr = chunkdump::Dump(filter, flags, attributes, textOnly, "", stdout);
    if (FAILED(hr)) {
      fprintf(stderr, "ifilter-dump: %s\n", chunkdump::Describe(hr).c_str());
      status = 3;
    }
    filter->Release();
  }
  filterdesk.reset();  // before COM goes
  CoUninitialize();
  fflush(stdout);
  return status;
}
