// What the box list view shows and decides, apart from its windows: the box icons, the info
// bar's text, the source list's sort orders, the middle ellipsis of a source cell, the offer to
// start the scheduler at start-up and the registry poll.
#pragma once

#include <functional>
#include <string>

#include "document.h"
#include "boxmodel/model.h"

namespace boxkeeper {

// The manager works on the box model throughout.
using namespace boxmodel;

constexpr UINT kPollTimer = 311;
constexpr UINT kPollMilliseconds = 3200;

// The large image index of a box (13 added for an English box).
int BoxIconIndex(const CInfoBox& box);
// "状態:..." with the date part of built, updated and rebuilt boxes, in local time.
std::string InfoBarText(const CInfoBox& box);

// The source list's sort state: the current column's code (1 kind, 2 content, 4 sub-folders)
// and one descending bit per column, named by its code.
struct SourceSort {
  int code = 1;
  int descending = 0;
  // A header click on column 0, 1 or 2.
  void Click(int column);
  // Whether a goes before b in the current order.
  bool Before(const CBoxSource& a, const CBoxSource& b) const;
};

// The text of a source row's cell (column 1 the content, 2 the sub-folder mark). A folder shows
// the drive a share is mapped to, else its path as the user knows it on this machine.
std::string SourceCellText(const CBoxSource& source, int column);
// A stored folder as the user knows it: the drive of the share it lies on, else the drive the
// user mapped, else the Linux path. For display only: stored values keep the system's form.
std::string ShownFolder(const std::string& folder);
// What a folder field read back stands for: `stored` itself when the field still shows it, a
// Linux path in its system form (the drive form inside a mapped drive), else the text typed.
std::string StoredFolder(const std::string& typed, const std::string& stored);

// A cell text that is too wide keeps its start and its end with "..." between; the whole text
// when even that does not fit (the cell clips it).
std::string FitCellText(const std::string& text, int width, const std::function<int(const std::string&)>& measure);

// At the first show: when the scheduler does not run, asks 3211; Yes starts it.
void OfferSchedulerAtStart(CKVTLDBDoc& doc);
// One round of the poll: boxes and schedules reloaded from the registry, the title refreshed.
// The answer's bits: 1 a box changed, 2 a box was added.
int PollRegistry(CKVTLDBDoc& doc);

}  // namespace boxkeeper
