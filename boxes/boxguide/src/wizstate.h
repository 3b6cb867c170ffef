// The wizard's state, kept by the sheet and read and written by every page, and the moves
// between the pages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "boxmodel/model.h"
#include "boxmodel/settings.h"
#include "user/types.h"
#include "win32/types.h"

namespace boxguide {

// Kinds of sources; the row of a kind is the kind minus 1, row 4 the link collection.
enum SourceKind : short { kKindNone = 0, kKindWeb = 1, kKindMail = 2, kKindFile = 3, kKindLog = 4 };
constexpr int kRowCount = 5;
constexpr int kLinkRow = 4;

// An item's text on screen: a folder of files as the user knows the place; the item itself keeps
// the system's form.
std::string ShownItemName(int row, const std::string& name);

using boxmodel::CBoxSource;
using boxmodel::CWebSourceOptions;

// A communication log registered by the wizard: its entry is written at the finish, under the
// id kept here unless another program took that id meanwhile.
struct PendingLog {
  boxmodel::CLogDefinition definition;  // number: the reserved id
};
// Overwrites a secret before its memory is given back.
void WipeSecret(std::string& secret);

struct WizState {
  WizState();
  // Wipes the user names and passwords the chosen sources carry.
  ~WizState();
  WizState(WizState&&) = default;
  WizState& operator=(WizState&&) = default;

  std::string lastLogFolder;
  std::string defaultDataFolder;
  long result = 0;
  int mode = 1;       // 1: sources chosen by the user; 0: the recommended link collection
  int createNow = 1;
  short schedule[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  short timing = 1;      // 0 once, 1 daily, 2 weekly
  short processing = 0;  // 0 none, 1 update, 2 rebuild
  short language = 0;
  std::string boxFolder;
  std::string boxName;
  short kind = kKindNone;
  int showWelcome = 1;
  int kindUsed[4] = {0, 0, 0, 0};
  int treeKindByRow[3] = {2, 3, 1};
  // The chosen sources by row; rows 0 and 4 hold one web options record per item, at the
  // item's position.
  std::vector<std::unique_ptr<CBoxSource>> items[kRowCount];
  std::vector<std::unique_ptr<CWebSourceOptions>> webOptions[kRowCount];
  std::vector<std::string> logFolders, logExtensions;
  // Changes to the registered logs, applied by the finish: a cancelled wizard leaves the
  // registrations as they were.
  std::vector<PendingLog> pendingLogs;
  std::vector<int> logsToDelete;
  std::string logFolderToRemember;  // folder of the last log added, stored at the finish
  RECT pageRect{0, 0, 0, 0};
};

// A failure the wizard shows no message for, written to the event log (source "boxguide").
void LogWizardFailure(const std::string& text);

// Indexes into WizState::schedule.
enum ScheduleValue {
  kOnceYear, kOnceMonth, kOnceDay, kOnceHour, kOnceMinute, kDailyHour, kDailyMinute,
  kWeekday, kWeeklyHour, kWeeklyMinute
};

// The default folder of a new box: the setup folder's LWDATA, else VORN + "LWDATA", else
// "C:\Vorn\LWDATA".
std::string ReadDefaultDataFolder();

enum class Page { Start, Source, Log, Confirm, BoxName, Schedule, Finish, EndFinished, EndCancelled };

// The next and previous used kind after `kind` (stepping by one while the kind lies within 1
// to 4 and is not used); a value outside 1 to 4 when there is none.
int NextUsedKind(const WizState& state, int kind);
int PrevUsedKind(const WizState& state, int kind);

// The moves of the box-creation pages; each updates the state's kind and names the page that
// follows. Source to Source means the same page shows the new kind.
Page StartNext(WizState& state);
Page SourceNext(WizState& state);
Page SourceBack(WizState& state);
Page LogNext(WizState& state);
Page LogBack(WizState& state);
Page ConfirmNext(WizState& state);
Page ConfirmBack(WizState& state);
Page BoxNameBack(const WizState& state);

}  // namespace boxguide
