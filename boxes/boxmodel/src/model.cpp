#include "boxmodel/model.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "boxmodel/scheduler.h"
#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/path.h"

using pel::win32::UniqueKey;

namespace boxmodel {
namespace {

void CopyField(char (&field)[260], const std::string& text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), std::min<size_t>(text.size(), 259));
}

std::string ReadWebText(HKEY key, DWORD length, LONG (*read)(HKEY, char*, DWORD)) {
  if (length == 0 || length > 65536) return "";
  std::string buf(length + 1, '\0');
  if (read(key, buf.data(), length + 1) != ERROR_SUCCESS) return "";
  return buf.c_str();
}

std::string EntryName(HKEY list, DWORD index) {
  char name[32] = {};
  DWORD size = sizeof name;
  return RegEnumKeyExA(list, index, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS ? name : "";
}

bool StoreEntryValues(HKEY entry, int language, DWORD status, const std::string& folder) {
  DWORD lang = language == 2 ? 2 : 1;
  return RegSetValueExA(entry, "Language", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&lang), 4) == ERROR_SUCCESS &&
         RegSetValueExA(entry, "Status", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&status), 4) == ERROR_SUCCESS &&
         RegSetValueExA(entry, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                        static_cast<DWORD>(folder.size() + 1)) == ERROR_SUCCESS;
}

std::string EntryPath(int number) { return std::string(kSearchListKey) + "\\" + std::to_string(number); }

}  // namespace

// ---- schedules

bool CBoxSchedule::Load(int scheduleId) {
  ScdRecord r{};
  if (PlLWSL_ScdLoadFromRegistry(static_cast<DWORD>(scheduleId), &r) != 0) return false;
  record = r;
  id = scheduleId;
  changed = 0;
  baseTime = PlLWSL_GetScdBaseDT(static_cast<DWORD>(scheduleId));
  return true;
}

bool CBoxSchedule::Save() {
  if (changed) {
    if (PlLWSL_ScdStoreToRegistry(static_cast<DWORD>(id), &record) != 0) return false;
    changed = 0;
  }
  record.Status = 1;
  return PlLWSL_SetScdStatus(static_cast<DWORD>(id), 1) == 0;
}

LRESULT CBoxSchedule::Change(const ScdRecord& next) {
  record = next;
  changed = 1;
  if (!Save()) return 0;
  return SendSchedulerCommand(kCmdChanged, static_cast<DWORD>(id));
}

int CBoxSchedule::Delete() {
  if (record.Status == 4) return -1;
  if (SchedulerRuns()) return SendSchedulerCommand(kCmdDelete, static_cast<DWORD>(id)) ? 1 : 0;
  record.Status = 6;
  PlLWSL_SetScdStatus(static_cast<DWORD>(id), 6);
  PlLWSL_ScdDelete(static_cast<DWORD>(id));
  return 1;
}

bool CBoxSchedule::RefreshStatus() {
  int s = PlLWSL_GetSCHEDULESTATUS(static_cast<DWORD>(id));
  if (s == 0 || s == record.Status) return false;
  record.Status = s;
  return true;
}

bool CBoxSchedule::RefreshEndCode() {
  int e = PlLWSL_GetScdEndCode(static_cast<DWORD>(id));
  if (e == -1 || e == record.EndCode) return false;
  record.EndCode = e;
  return true;
}

bool CBoxSchedule::RefreshStartTime() {
  PlTime32 t = PlLWSL_GetScdStartDT(static_cast<DWORD>(id));
  if (t == -1 || t == record.StartDT) return false;
  record.StartDT = t;
  return true;
}

void CBoxSchedule::SetStatus(int status, bool storeNow) {
  record.Status = status;
  if (storeNow)
    PlLWSL_SetScdStatus(static_cast<DWORD>(id), status);
  else
    changed = 1;
}

// ---- boxes

CInfoBox::CInfoBox() {
  record.Create = record.LastUpdate = record.LastRefresh = record.Update = record.Refresh = -1;
  record.Backup = 1;
}

bool CInfoBox::Load(int boxId) {
  const int target = boxId ? boxId : id;
  const PlTime32 nextUpdate = record.Update, nextRebuild = record.Refresh;
  DBRecord r = record;
  if (target <= 0 || PlLWSL_DBLoadFromRegistry(static_cast<DWORD>(target), &r) != 0) return false;
  record = r;
  record.Update = nextUpdate;
  record.Refresh = nextRebuild;
  changes &= ~kRecord;
  edited = PlLWSL_GetDBedit(static_cast<DWORD>(target));
  if (!edited) marks &= ~kSourcesChangedNow;
  // Sources are added while id is 0, so loading never marks them edited.
  const int keep = id;
  id = 0;
  sources.clear();
  sourcesByUrl.clear();
  if (!LoadSources(static_cast<DWORD>(target))) {
    id = keep;
    return false;
  }
  LoadWebSources(static_cast<DWORD>(target));
  changes &= ~(kSources | kWebSources);
  id = target;
  locked = PlLWSL_IsLockedDB(static_cast<DWORD>(target));
  savedLanguage = record.Lang;
  return true;
}

bool CInfoBox::LoadSources(DWORD box) {
  if (PlLWSL_GetDBSourcePathLength(box) <= 2) return true;
  std::vector<sourcepath::Source> list;
  if (!sourcepath::Load(box, &list)) return false;
  for (const sourcepath::Source& s : list) {
    auto src = std::make_unique<CBoxSource>();
    src->kind = s.kind;
    src->url = s.address;
    src->name = s.name;
    src->subfolders = s.subfolders ? 1 : 0;
    src->userName = s.user;
    src->password = s.password;
    src->data = s.data;
    AddSource(std::move(src));
  }
  return true;
}

void CInfoBox::LoadWebSources(DWORD box) {
  UniqueKey list(PlLWSL_DBOpenRegistryWebSrc(box, KEY_READ));
  if (!list) return;
  std::vector<std::string> names;
  DWORD index = 0;
  char name[16] = {};
  while (PlLWSL_DBGetNextWebSrc(list.get(), &index, name) == 0) names.emplace_back(name);
  for (const std::string& n : names) {
    UniqueKey key(PlLWSL_DBOpenSubKeyWebSrc(box, n.c_str(), KEY_READ));
    if (!key) continue;
    auto src = std::make_unique<CBoxSource>();
    src->kind = sourcepath::kKindWeb;
    src->url = ReadWebText(key.get(), PlLWSL_ReadDBWebSrcURLLength(key.get()), PlLWSL_ReadDBWebSrcURL);
    src->name = ReadWebText(key.get(), PlLWSL_ReadDBWebSrcNameLength(key.get()), PlLWSL_ReadDBWebSrcName);
    src->subfolders = PlLWSL_ReadDBWebSrcSubFolder(key.get()) ? 1 : 0;
    CWebSourceOptions& o = src->webOptions;
    int type = static_cast<int>(PlLWSL_ReadDBWebSrcType(key.get()));
    o.type = type == 1 ? 0 : type;  // a site is stored as 1
    o.level = static_cast<int>(PlLWSL_ReadDBWebSrcLevel(key.get()));
    o.flags = (PlLWSL_ReadDBWebSrcSearchAll(key.get()) ? CWebSourceOptions::kSearchAll : 0) |
              (PlLWSL_ReadDBWebSrcImage(key.get()) ? CWebSourceOptions::kImage : 0) |
              (PlLWSL_ReadDBWebSrcBackGround(key.get()) ? CWebSourceOptions::kBackGround : 0) |
              (PlLWSL_ReadDBWebSrcFrame(key.get()) ? CWebSourceOptions::kFrame : 0) |
              (PlLWSL_ReadDBWebSrcMeta(key.get()) ? CWebSourceOptions::kMeta : 0);
    o.index = std::atoi(n.c_str());
    AddSource(std::move(src));
  }
}

bool CInfoBox::Reload() {
  const DBRecord before = record;
  const int wasLocked = locked;
  DBRecord r = record;
  if (PlLWSL_DBLoadFromRegistry(static_cast<DWORD>(id), &r) != 0) return false;
  r.Update = record.Update;
  r.Refresh = record.Refresh;
  record = r;
  locked = PlLWSL_IsLockedDB(static_cast<DWORD>(id));
  return locked != wasLocked || record.Status != before.Status || record.Inuse != before.Inuse ||
         record.Create != before.Create || record.LastUpdate != before.LastUpdate ||
         record.LastRefresh != before.LastRefresh;
}

bool CInfoBox::StoreSources() {
  std::vector<sourcepath::Source> list;
  for (const auto& s : sources) {
    if (s->kind == sourcepath::kKindWeb) continue;
    sourcepath::Source out;
    out.kind = s->kind;
    out.address = s->url;
    out.name = s->name;
    out.subfolders = s->subfolders != 0;
    out.user = s->userName;
    out.password = s->password;
    out.data = s->data;
    list.push_back(std::move(out));
  }
  return sourcepath::Store(static_cast<DWORD>(id), list);
}

bool CInfoBox::StoreWebSources() {
  const DWORD box = static_cast<DWORD>(id);
  PlLWSL_DeleteDBWebSrcItems(box);
  int counter = 0;
  for (const auto& s : sources) {
    if (s->kind != sourcepath::kKindWeb) continue;
    const std::string name = std::to_string(counter++);
    UniqueKey key(PlLWSL_DBOpenSubKeyWebSrc(box, name.c_str(), KEY_WRITE));
    if (!key) continue;
    const CWebSourceOptions& o = s->webOptions;
    PlLWSL_StoreDBWebSrcURL(key.get(), s->url.c_str());
    PlLWSL_StoreDBWebSrcName(key.get(), s->name.c_str());
    PlLWSL_StoreDBWebSrcSubFolder(key.get(), s->subfolders ? 1 : 0);
    PlLWSL_StoreDBWebSrcType(key.get(), static_cast<DWORD>(o.type == 0 ? 1 : o.type));
    PlLWSL_StoreDBWebSrcLevel(key.get(), static_cast<DWORD>(o.level));
    PlLWSL_StoreDBWebSrcSearchAll(key.get(), o.Has(CWebSourceOptions::kSearchAll));
    PlLWSL_StoreDBWebSrcImage(key.get(), o.Has(CWebSourceOptions::kImage));
    PlLWSL_StoreDBWebSrcBackGround(key.get(), o.Has(CWebSourceOptions::kBackGround));
    PlLWSL_StoreDBWebSrcFrame(key.get(), o.Has(CWebSourceOptions::kFrame));
    PlLWSL_StoreDBWebSrcMeta(key.get(), o.Has(CWebSourceOptions::kMeta));
  }
  return true;
}

bool CInfoBox::Save() {
  if (!changes) return true;
  SetInUse(1);
  bool ok = id > 0 && PlLWSL_DBStoreToRegistry(static_cast<DWORD>(id), &record) == 0;
  if (ok) changes &= ~kRecord;
  if (ok && record.Status == 0) {
    record.Status = 1;
    ok = PlLWSL_SetDBStatus(static_cast<DWORD>(id), 1) == 0;
  }
  if (ok && (changes & kSources)) {
    ok = StoreSources();
    if (ok) changes &= ~kSources;
  }
  if (ok && (changes & kWebSources)) {
    ok = StoreWebSources();
    if (ok) changes &= ~kWebSources;
  }
  if (!ok) {
    SetInUse(2);
    return false;
  }
  savedLanguage = record.Lang;
  return true;
}

void CInfoBox::TouchSources(int kind) {
  if (id == 0) return;
  changes |= kind == sourcepath::kKindWeb ? kWebSources : kSources;
  PlLWSL_SetDBedit(static_cast<DWORD>(id), 1);
  marks |= kSourcesChangedNow;
  edited = 1;
}

CBoxSource* CInfoBox::AddSource(std::unique_ptr<CBoxSource> source) {
  if (!source || sourcesByUrl.count(source->url)) return nullptr;
  CBoxSource* raw = source.get();
  sources.push_back(std::move(source));
  sourcesByUrl[raw->url] = raw;
  TouchSources(raw->kind);
  return raw;
}

bool CInfoBox::RemoveSource(CBoxSource* source) {
  for (auto it = sources.begin(); it != sources.end(); ++it) {
    if (it->get() != source) continue;
    int kind = source->kind;
    sourcesByUrl.erase(source->url);
    sources.erase(it);
    TouchSources(kind);
    return true;
  }
  return false;
}

CBoxSource* CInfoBox::FindSourceByUrl(const std::string& url) const {
  auto it = sourcesByUrl.find(url);
  return it == sourcesByUrl.end() ? nullptr : it->second;
}

PlTime32 CInfoBox::NextRunOfKind(int kind) {
  const time_t start = time(nullptr);
  PlTime32 best = -1;
  for (auto& [sid, s] : schedules) {
    if (s->record.Status < 1 || s->record.Status > 5 || s->record.ExecKind != kind) continue;
    PlTime32 base = PlLWSL_GetScdBaseDT(static_cast<DWORD>(sid));
    if (base != -1 && time(nullptr) >= base) {
      PlLWSL_SetScdBaseDT(static_cast<DWORD>(sid), -1);
      base = -1;
    }
    PlTime32 next = PlLWSL_CalculateNextExecuteDT(&s->record, base);
    if (next != -1 && next > start && (best == -1 || next < best)) best = next;
  }
  return best;
}

void CInfoBox::UpdateNextRun(int kind) {
  if (kind == kExecUpdate) record.Update = NextRunOfKind(kind);
  if (kind == kExecRebuild) record.Refresh = NextRunOfKind(kind);
}

void CInfoBox::SetNew(const std::string& name, const std::string& parent, int language) {
  SetExisting(name, JoinPath(JoinPath(parent, language == 1 ? "JDATA" : "EDATA"), name), language);
}

void CInfoBox::SetExisting(const std::string& name, const std::string& boxFolder, int language) {
  CopyField(record.Name, name);
  // The folder's one written form: the navigator and the scheduler find the box by this text.
  CopyField(record.Path, pel::win32::FolderForm(boxFolder));
  record.Lang = language;
  changes |= kRecord;
  RegisterSearchEntry(record.Path, language);
}

void CInfoBox::Rename(const std::string& name, int language) {
  const std::string old = record.Path;
  std::string next;
  if (language == record.Lang) {
    next = JoinPath(ParentOf(old), name);
  } else {
    next = JoinPath(JoinPath(ParentOf(ParentOf(old)), language == 1 ? "JDATA" : "EDATA"), name);
    record.Status = 1;
    record.Create = record.LastUpdate = record.LastRefresh = record.Update = record.Refresh = -1;
  }
  CopyField(record.Name, name);
  CopyField(record.Path, pel::win32::FolderForm(next));
  record.Lang = language;
  changes |= kRecord;
  MoveSearchEntry(old, record.Path, language);
}

bool CInfoBox::RemoveFromRegistry(bool keepData) {
  PlLWSL_DeleteDBWebSrc(static_cast<DWORD>(id));
  bool ok = PlLWSL_DBDelete(static_cast<DWORD>(id)) == ERROR_SUCCESS;
  if (keepData)
    SetSearchEntryStatus(record.Path, 1);
  else
    DeleteSearchEntry(record.Path);
  return ok;
}

void CInfoBox::SetStatus(int status, bool storeNow) {
  record.Status = status;
  if (storeNow)
    PlLWSL_SetDBStatus(static_cast<DWORD>(id), status);
  else
    changes |= kRecord;
}

bool CInfoBox::Busy() const {
  switch (record.Status) {
    case 2: case 4: case 6: case 14: case 15: case 16: return true;
  }
  return false;
}

bool CInfoBox::BuiltBefore() const { return record.Status >= 2 && record.Status != 8 && record.Status != 11; }

// ---- search-side list

int FindSearchEntry(const std::string& folder) {
  UniqueKey list;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSearchListKey, 0, KEY_READ, list.put()) != ERROR_SUCCESS) return 0;
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    std::string n = EntryName(list.get(), i);
    if (n.empty()) break;
    names.push_back(n);
  }
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    UniqueKey entry;
    if (RegOpenKeyExA(list.get(), it->c_str(), 0, KEY_READ, entry.put()) != ERROR_SUCCESS) continue;
    char name[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH, type = 0;
    if (RegQueryValueExA(entry.get(), "Name", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) == ERROR_SUCCESS &&
        pel::win32::SameFolder(folder, name))
      return std::atoi(it->c_str());
  }
  return 0;
}

bool RegisterSearchEntry(const std::string& folder, int language) {
  if (FindSearchEntry(folder)) return SetSearchEntryStatus(folder, 0);
  for (int n = 1; n < 2147483647; ++n) {
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, EntryPath(n).c_str(), 0, KEY_READ, UniqueKey().put()) == ERROR_SUCCESS)
      continue;
    HKEY e = nullptr;
    char keyClass[] = "VADUDI";
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, EntryPath(n).c_str(), 0, keyClass, 0, KEY_WRITE, nullptr, &e, nullptr) !=
        ERROR_SUCCESS)
      return false;
    UniqueKey entry(e);
    return StoreEntryValues(entry.get(), language, 0, folder);
  }
  return false;
}

bool SetSearchEntryStatus(const std::string& folder, DWORD status) {
  int n = FindSearchEntry(folder);
  UniqueKey entry;
  if (!n || RegOpenKeyExA(HKEY_LOCAL_MACHINE, EntryPath(n).c_str(), 0, KEY_WRITE, entry.put()) != ERROR_SUCCESS)
    return false;
  return RegSetValueExA(entry.get(), "Status", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&status), 4) ==
         ERROR_SUCCESS;
}

bool MoveSearchEntry(const std::string& oldFolder, const std::string& newFolder, int language) {
  int n = FindSearchEntry(oldFolder);
  UniqueKey entry;
  if (!n ||
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, EntryPath(n).c_str(), 0, KEY_WRITE | KEY_READ, entry.put()) != ERROR_SUCCESS)
    return false;
  DWORD status = 0, size = 4, type = 0;
  RegQueryValueExA(entry.get(), "Status", nullptr, &type, reinterpret_cast<BYTE*>(&status), &size);
  return StoreEntryValues(entry.get(), language, status, newFolder);
}

bool DeleteSearchEntry(const std::string& folder) {
  int n = FindSearchEntry(folder);
  return n && RegDeleteTreeA(HKEY_LOCAL_MACHINE, EntryPath(n).c_str()) == ERROR_SUCCESS;
}

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b.substr(0, 259);
  const char sep = a.find('\\') != std::string::npos || (a.size() >= 2 && a[1] == ':') ? '\\' : '/';
  std::string out = a;
  if (out.back() != '\\' && out.back() != '/') out += sep;
  out += b;
  if (out.size() > 259) out.resize(259);
  return out;
}

std::string ParentOf(const std::string& path) {
  const size_t cut = pel::cp932::LastSeparator(path);
  if (cut == std::string::npos) return path;
  // Roots stay whole: "D:\", "/", "\\server\share".
  if (cut == 0) return path.substr(0, 1);
  if (cut == 2 && path[1] == ':') return path.substr(0, 3);
  if (path.compare(0, 2, "\\\\") == 0) {
    size_t share = path.find('\\', 2);
    if (share == std::string::npos || cut <= share) return path;
  }
  return path.substr(0, cut);
}

// ---- box-model context

CInfoBox* BoxModelContext::AddBox(std::unique_ptr<CInfoBox> box) {
  CInfoBox* raw = box.get();
  boxes[raw->id] = std::move(box);
  return raw;
}

CInfoBox* BoxModelContext::FindBoxByName(const std::string& name) const {
  for (const auto& [id, box] : boxes)
    if (strcasecmp(box->record.Name, name.c_str()) == 0) return box.get();
  return nullptr;
}

CBoxSchedule* BoxModelContext::CreateSchedule(int boxId, int execKind, int type, PlTime32 when, int storedDay,
                                         int interval) {
  auto box = boxes.find(boxId);
  if (box == boxes.end()) return nullptr;
  int sid = 0;
  for (int tries = 0; tries < 100000; ++tries) {
    sid = PlLWSL_GenerateScheduleID();
    if (sid > 0 && !schedules.count(sid) && !PlLWSL_CheckScdRegisted(static_cast<DWORD>(sid))) break;
    sid = 0;
  }
  if (!sid) return nullptr;
  auto s = std::make_unique<CBoxSchedule>();
  s->SetBox(boxId);
  s->SetExecKind(execKind);
  s->SetType(type);
  s->SetDateTime(when);
  if (type == kScdWeekly) s->SetDayOfWeek(storedDay);
  if (type == kScdInterval) s->SetInterval(interval);
  s->id = sid;
  if (!s->Save()) {
    PlLWSL_ScdDelete(static_cast<DWORD>(sid));
    return nullptr;
  }
  CBoxSchedule* raw = s.get();
  schedules[sid] = std::move(s);
  box->second->schedules[sid] = raw;
  box->second->UpdateNextRun(execKind);
  SendSchedulerCommand(kCmdRegister, static_cast<DWORD>(sid));
  return raw;
}

}  // namespace boxmodel
