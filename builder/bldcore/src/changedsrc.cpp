// The update pass over the change list: each changed document is extracted again.
#include <algorithm>

#include "lwdbbld/maintain.h"
#include "lwdbbld/providers.h"
#include "lwdbbld/settings.h"
#include "lwdbbld/sourcegen.h"

namespace lwdbbld {

int GenerateChangedSources(SourceGeneration& gen, ChangeList* list) {
  RunState& run = Run();
  if (run.Stopped()) return -2;
  if (!gen.out || !list) return -1;
  IStorageSystem* object = nullptr;
  int result = 0;
  RewindChangeList(list);
  std::string url, user, password;
  std::vector<BYTE> data;
  while (NextChange(list, &url, &user, &password, &data)) {
    if (run.Stopped()) {
      result = -2;
      break;
    }
    // The provider object of the previous document serves the next one of its scheme.
    object = OpenStorageSystemReusing(object, url, user, password, data);
    if (!object) continue;
    const uint64_t newest = GetSourceTimeByPrefix(url);
    gen.newest = newest;
    // One document: no children, the walk's split and limits.
    int r = GenerateSources(object, gen, 0, 1);
    if (r < 0) {
      result = r;
      break;
    }
    if (gen.newest > newest) SetSourceTimeByPrefix(url, gen.newest);
    // Without a count (a silent run) the documents done stand for the value, kept within 100.
    const uint64_t total = run.total.load(), processed = run.processed.load();
    SetProgressValue(static_cast<DWORD>(std::min<uint64_t>(total ? processed * 50 / total : processed, 100)));
  }
  if (object) object->Release();
  return result;
}

}  // namespace lwdbbld
