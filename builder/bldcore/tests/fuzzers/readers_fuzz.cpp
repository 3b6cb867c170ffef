// Files another party writes, through the builder's readers: the scheduler's source list, a
// property map file, "ZUReve.def", "source.tim" and "source.siz". The first byte picks the reader.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "lwdbbld/properties.h"
#include "lwdbbld/sizefiles.h"
#include "lwdbbld/sourcelist.h"
#include "pel/testing.h"
#include "runfolder.h"

using namespace lwdbbld;

namespace {

using bldfuzz::Folder;

std::string Store(const std::string& name, const std::string& bytes) {
  // The name is the same for every input and "wb" empties the file first, so nothing of a longer
  // earlier input remains.
  std::string path = Folder() + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0: {
      std::string path = Store("a.lst", bytes);
      if (ReadSourceList(path) == 0 && ReadSourceTimeList(path) == 0) {
        // The data stands in the list as two hex digits a byte, so a file of 10 bytes can yield at
        // most 5.
        for (const SourceEntry& e : SourceEntries())
          if (e.data.size() * 2 > bytes.size()) abort();
        for (const SourceEntry& e : SourceEntries()) GetSourceTimeByPrefix(e.path + "/x");
      }
      // The lists outlive the call, so they are freed after a failed read too; otherwise entries
      // would reach the next input.
      FreeSourceList();
      FreeSourceTimeList();
      break;
    }
    case 1: {
      PropertyMap map;
      // Markers among the exclusions do not count: 3 mappings and 2 exclusions, one of them a
      // marker, make 4.
      if (ReadPropertyMap(Store("a.map", bytes).c_str(), &map) == 1 &&
          map.count != static_cast<int>(map.mappings.size() + map.exclusions.size()) -
                           static_cast<int>(std::count_if(map.exclusions.begin(), map.exclusions.end(),
                                                          [](const PropertySpec& s) { return s.marker; })))
        abort();
      break;
    }
    case 2: {
      // A valid map lies in the same folder for definitions that name it. Whatever they say, the
      // settings must end up with a map.
      Store("a.map", "<t>, {*}\n!, {*}\n<u>, x, 1\n");
      UrlDefinitions defs;
      ReadUrlDefinitions(Store("ZUReve.def", bytes), &defs);
      PropertySettings settings;
      SelectPropertySettings("file:///C:/docs/a.txt", nullptr, defs, &settings);
      if (!settings.map) abort();
      break;
    }
    case 4: {
      HANDLE file = OpenSizeFile(Store("source.siz", bytes));
      if (file != INVALID_HANDLE_VALUE) {
        // The total is read only after the header was accepted.
        if (CheckSizeFileHeader(file) && ReadSizeTotal(file)) TotalSourceSize();
        CloseHandle(file);
      }
      IsSizeFileOfThisEdition(Store("source.siz", bytes));
      break;
    }
    case 3: {
      // A fixed table, with an empty path as its last entry, meets any file; the result is not
      // checked, so only a crash counts.
      std::vector<SourceTimeEntry> table = {{"C:\\a", 1, 0}, {"C:\\b", 0, 0}, {"", 0, 0}};
      ReadTimeFile(Store("source.tim", bytes), table);
      break;
    }
  }
  return 0;
}
