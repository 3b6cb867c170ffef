#include "logstore.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "win32/errors.h"
#include "win32/owned.h"
#include "win32/registry.h"

using pel::win32::UniqueKey;

namespace boxguide {
namespace {

bool Contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

std::set<int> RegisteredIds() {
  std::set<int> ids;
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, boxmodel::kLogDefinitionsKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
    return ids;
  for (DWORD i = 0;; ++i) {
    char name[262];
    DWORD len = sizeof name;
    if (RegEnumKeyExA(key.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    char* end = nullptr;
    long n = std::strtol(name, &end, 10);
    if (name[0] >= '0' && name[0] <= '9' && end && !*end && n <= 0x7FFFFFFF) ids.insert(static_cast<int>(n));
  }
  return ids;
}

int FirstFree(const std::set<int>& taken) {
  int n = 0;
  while (taken.count(n)) ++n;
  return n;
}

// Creates the entry's key only when no key of that name exists: the registry answers whether
// it made the key, so two programs never both take one id.
bool ClaimLogKey(int id) {
  const std::string path = std::string(boxmodel::kLogDefinitionsKey) + "\\" + std::to_string(id);
  UniqueKey key;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), &disposition) !=
      ERROR_SUCCESS)
    return false;
  return disposition == REG_CREATED_NEW_KEY;
}

}  // namespace

int LogIdOfUrl(const std::string& url) {
  const std::string prefix = kLogUrlPrefix;
  if (url.compare(0, prefix.size(), prefix) != 0 || url.size() == prefix.size()) return -1;
  const std::string digits = url.substr(prefix.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return -1;
  return std::atoi(digits.c_str());
}

std::string LogUrl(int id) { return kLogUrlPrefix + std::to_string(id); }

std::vector<boxmodel::CLogDefinition> VisibleLogs(const WizState& state) {
  std::vector<boxmodel::CLogDefinition> all, out;
  boxmodel::ReadLogDefinitions(&all);
  for (auto& d : all)
    if (!Contains(state.logsToDelete, d.number)) out.push_back(d);
  for (const PendingLog& p : state.pendingLogs) out.push_back(p.definition);
  return out;
}

bool LogTitleTaken(const WizState& state, const std::string& title) {
  for (const auto& d : VisibleLogs(state))
    if (d.name == title) return true;
  return false;
}

int NextLogId(const WizState& state) {
  std::set<int> taken = RegisteredIds();
  for (const PendingLog& p : state.pendingLogs) taken.insert(p.definition.number);
  return FirstFree(taken);
}

int AddPendingLog(WizState& state, const boxmodel::CLogDefinition& definition) {
  PendingLog p{definition};
  p.definition.number = NextLogId(state);
  state.pendingLogs.push_back(p);
  return p.definition.number;
}

void MarkLogDeleted(WizState& state, int id) {
  auto pending = std::find_if(state.pendingLogs.begin(), state.pendingLogs.end(),
                              [id](const PendingLog& p) { return p.definition.number == id; });
  if (pending != state.pendingLogs.end()) {
    state.pendingLogs.erase(pending);
    return;
  }
  if (!Contains(state.logsToDelete, id)) state.logsToDelete.push_back(id);
}

bool RegisterPendingLogs(WizState& state) {
  bool ok = true;
  std::vector<PendingLog> pending = std::move(state.pendingLogs);
  state.pendingLogs.clear();
  std::set<int> reserved;
  for (const PendingLog& p : pending) reserved.insert(p.definition.number);
  for (const PendingLog& p : pending) {
    const int wanted = p.definition.number;
    int id = wanted;
    bool claimed = ClaimLogKey(id);
    for (int tries = 0; !claimed && tries < 1000; ++tries) {
      std::set<int> taken = RegisteredIds();
      taken.insert(reserved.begin(), reserved.end());
      id = FirstFree(taken);
      claimed = ClaimLogKey(id);
    }
    if (!claimed || boxmodel::StoreLogDefinition(id, p.definition) != 0) {
      LogWizardFailure("the communication log \"" + p.definition.name + "\" could not be registered");
      ok = false;
      continue;
    }
    reserved.insert(id);
    if (id == wanted) continue;
    for (auto& item : state.items[kKindLog - 1])
      if (item->url == LogUrl(wanted)) item->url = LogUrl(id);
  }
  return ok;
}

bool ApplyLogDeletions(WizState& state) {
  bool ok = true;
  for (int id : state.logsToDelete) {
    if (boxmodel::DeleteLogDefinition(id) != 0) {
      LogWizardFailure("the communication log " + std::to_string(id) + " could not be removed from the registered list");
      ok = false;
    }
  }
  state.logsToDelete.clear();
  if (!state.logFolderToRemember.empty() && boxmodel::WriteLogFolderPath(state.logFolderToRemember) != 0) {
    LogWizardFailure("the last communication-log folder could not be stored");
    ok = false;
  }
  return ok;
}

}  // namespace boxguide
