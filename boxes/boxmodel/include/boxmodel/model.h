// The manager's in-memory boxes, sources and schedules, loaded from and stored to the registry
// through the box registry library, and the search program's list of boxes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "boxregistry/boxregistry.h"
#include "sourcepath/sourcepath.h"

namespace boxmodel {

inline constexpr char kSearchListKey[] = "SOFTWARE\\Pellucrane\\LWHF\\1.0\\USER\\DataBases";

struct CWebSourceOptions {
  enum Flag { kChanged = 1, kSearchAll = 2, kImage = 4, kBackGround = 8, kFrame = 16, kMeta = 32 };
  int type = 0;  // 0 site (stored as 1), 1 bookmark, 2 bookmark folder, 3 history, 4 cache
  int level = 1;
  int flags = 0x3D;
  int index = -1;
  void SetType(int t) { type = t, flags |= kChanged; }
  void SetLevel(int l) { level = l, flags |= kChanged; }
  void SetFlag(int flag, bool on) { flags = (on ? flags | flag : flags & ~flag) | kChanged; }
  bool Has(int flag) const { return (flags & flag) != 0; }
};

struct CBoxSource {
  int kind = sourcepath::kKindUnknown;
  std::string name, url, userName, password;
  int subfolders = 0;
  std::string data;  // option bytes ("/NEWS <section>\0" for cut mail)
  CWebSourceOptions webOptions;
};

class CBoxSchedule {
 public:
  ScdRecord record{};
  int id = 0;
  int changed = 0;
  PlTime32 baseTime = -1;
  int listed = 1;

  CBoxSchedule() { record.DateTime = record.StartDT = -1, record.DayOfWeek = -1, record.EndCode = -1; }
  bool Load(int scheduleId);
  // Stores the record when changed, then status 1.
  bool Save();
  // Copies the record, saves, and tells the scheduler (command 3): its answer, 0 without one.
  LRESULT Change(const ScdRecord& next);
  // 0 when the scheduler was told and did not delete it; 1 when it is gone; -1 refused.
  int Delete();
  bool RefreshStatus();
  bool RefreshEndCode();
  bool RefreshStartTime();
  void SetStatus(int status, bool storeNow);
  void SetBox(int box) { record.Database = box, changed = 1; }
  void SetExecKind(int kind) { record.ExecKind = kind, changed = 1; }
  void SetType(int type) { record.Type = type, changed = 1; }
  void SetDateTime(PlTime32 t) { record.DateTime = t, changed = 1; }
  // The stored count (Monday 0 .. Sunday 6, -1 none); the dialogs convert at their side.
  void SetDayOfWeek(int stored) { record.DayOfWeek = stored, changed = 1; }
  void SetInterval(int minutes) { record.Interval = minutes, changed = 1; }
};

class CInfoBox {
 public:
  enum Change { kRecord = 1, kSources = 2, kWebSources = 4 };
  enum Mark { kBuildAtExit = 1, kCreatedNow = 2, kSourcesChangedNow = 4 };

  DBRecord record{};
  int savedLanguage = 0;
  int id = 0;
  int changes = 0;
  int locked = 0;
  int edited = 0;
  int marks = 0;
  std::vector<std::unique_ptr<CBoxSource>> sources;  // in the order they were added
  std::map<std::string, CBoxSource*> sourcesByUrl;
  std::map<int, CBoxSchedule*> schedules;

  CInfoBox();
  bool Load(int boxId = 0);
  bool Reload();
  bool Save();
  // The source, or null when its URL is already in the box (the object is then dropped).
  CBoxSource* AddSource(std::unique_ptr<CBoxSource> source);
  bool RemoveSource(CBoxSource* source);
  // A source of `kind` was edited in place: the sources are stored at the next save.
  void SourcesChanged(int kind) { TouchSources(kind); }
  CBoxSource* FindSourceByUrl(const std::string& url) const;
  PlTime32 NextRunOfKind(int kind);
  void UpdateNextRun(int kind);
  void SetNew(const std::string& name, const std::string& parent, int language);
  void SetExisting(const std::string& name, const std::string& boxFolder, int language);
  void Rename(const std::string& name, int language);
  bool RemoveFromRegistry(bool keepData);
  void SetInUse(int state) { record.Inuse = state, changes |= kRecord; }
  void SetStatus(int status, bool storeNow);
  bool Busy() const;          // status 2, 4, 6 (running) or 14, 15, 16 (waiting)
  bool BuiltBefore() const;   // status 2 or more, neither 8 nor 11

 private:
  bool LoadSources(DWORD box);
  void LoadWebSources(DWORD box);
  bool StoreSources();
  bool StoreWebSources();
  void TouchSources(int kind);
};

// The boxes and schedules a box operation works on, with the message id of the last failure:
// the manager's document, or the wizard's page that creates one box.
class BoxModelContext {
 public:
  std::map<int, std::unique_ptr<CInfoBox>> boxes;
  std::map<int, std::unique_ptr<CBoxSchedule>> schedules;
  CInfoBox* currentBox = nullptr;
  UINT pendingMessage = 0;

  virtual ~BoxModelContext() = default;
  CInfoBox* AddBox(std::unique_ptr<CInfoBox> box);
  CInfoBox* FindBoxByName(const std::string& name) const;  // without case
  // A new schedule of a box of the context with an id no schedule has, stored and told to the
  // scheduler (command 2); null when it cannot be stored.
  CBoxSchedule* CreateSchedule(int boxId, int execKind, int type, PlTime32 when, int storedDay, int interval);
};

// ---- the search program's list of boxes
// The sub-key number of the entry whose Name is `folder` (byte for byte), 0 when none.
int FindSearchEntry(const std::string& folder);
// Status 0 for the entry of `folder`, added when missing; false when it cannot be written.
bool RegisterSearchEntry(const std::string& folder, int language);
bool SetSearchEntryStatus(const std::string& folder, DWORD status);
bool MoveSearchEntry(const std::string& oldFolder, const std::string& newFolder, int language);
bool DeleteSearchEntry(const std::string& folder);

// Joins with one separator and cuts at 259 bytes.
std::string JoinPath(const std::string& a, const std::string& b);
// Up to the last "\" or "/"; a drive or share root is never cut.
std::string ParentOf(const std::string& path);

}  // namespace boxmodel
