// The view's cache and file commands: all of the cache, the selected rows of the received list
// or the selected item of the received tree converted into spool files, and the cache files of
// the selected rows deleted; each asks first and tells how it ended.
#pragma once

#include <functional>
#include <string>

#include "engine.h"
#include "panes.h"

namespace deepskiff {

enum class CacheJob { All, ListRows, TreeItem, DeleteRows };

struct CacheCommandContext {
  HWND owner = nullptr;  // message boxes and the progress window
  HWND view = nullptr;   // the saver's owner (its save dialog)
  CCollectorPanes* panes = nullptr;
  CCrawlEngine* engine = nullptr;  // takes the settings loaded again
  std::function<void(int pane, const std::string& text)> status;
};

void RunCacheCommand(const CacheCommandContext& context, CacheJob job);

}  // namespace deepskiff
