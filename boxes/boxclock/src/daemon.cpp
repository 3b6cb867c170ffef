#include "daemon.h"

#include <cstdio>
#include <strings.h>

#include <algorithm>

#include "win32/filesystem.h"
#include "win32/owned.h"

using pel::win32::UniqueKey;

namespace boxclock {
namespace {

bool After2037() {
  time_t now = time(nullptr);
  tm local = {};
  localtime_r(&now, &local);
  return local.tm_year + 1900 > 2037;
}

std::list<TimerNode>::iterator FindNode(DWORD scd) {
  Daemon& d = State();
  for (auto it = d.timers.begin(); it != d.timers.end(); ++it)
    if (it->scd == scd) return it;
  return d.timers.end();
}

UINT_PTR NextTimerId() {
  Daemon& d = State();
  UINT_PTR id = d.nextTimer;
  do {
    ++d.nextTimer;
  } while (d.nextTimer == 0 || d.nextTimer == kLongTimer || d.nextTimer == kPollTimer ||
           d.nextTimer == kCollectorTimer);
  return id;
}

void KillNodeTimer(TimerNode& node) {
  if (node.timer && node.timer != kLongTimer) KillTimer(State().hwnd, node.timer);
  node.timer = 0;
}

void RemoveNode(DWORD scd) {
  auto it = FindNode(scd);
  if (it == State().timers.end()) return;
  KillNodeTimer(*it);
  State().timers.erase(it);
  Dequeue(scd);
}

// Puts a box waiting in a queue back into the state it had before.
void RestoreBoxState(DWORD scd) {
  ScdRecord rec;
  if (PlLWSL_ScdLoadFromRegistry(scd, &rec) != 0) return;
  DWORD box = static_cast<DWORD>(rec.Database);
  int state = 0, prev = 0;
  if (PlLWSL_GetDBstatus(box, &state) != 0) return;
  PlLWSL_GetDBstatusPrev(box, &prev);
  if ((state == 14 || state == 15 || state == 16) && prev != 0) {
    PlLWSL_SetDBStatus(box, prev);
    PlLWSL_SetDBStatusPrev(box, 0);
  }
}

// Compute and arm a timer node: the timer id, the long timer's id, or -1 / -2 (missed).
long long ComputeAndArm(TimerNode& node) {
  Daemon& d = State();
  if (node.timer) return static_cast<long long>(node.timer);
  time_t now = time(nullptr);
  if (node.base != -1 && node.base < now) PlLWSL_SetScdBaseDT(node.scd, -1);
  PlTime32 next = PlLWSL_CalculateNextExecuteDT(&node.rec, static_cast<PlTime32>(node.base));
  if (next == -1) return -1;
  if (now > next + 59) return -2;
  if (now > next) {
    Enqueue(node.scd);
    PlLWSL_SetScdStatus(node.scd, 2);
    return kLongTimer;
  }
  if (next - now > 1814400) {
    PlLWSL_SetScdStatus(node.scd, 2);
    node.base = next;
    return kLongTimer;
  }
  KillNodeTimer(node);
  UINT_PTR id = NextTimerId();
  if (!SetTimer(d.hwnd, id, static_cast<UINT>((next - now) * 1000), nullptr)) return -1;
  node.timer = id;
  node.base = next;
  return static_cast<long long>(id);
}

void FreeTimerList() {
  Daemon& d = State();
  for (TimerNode& node : d.timers) {
    KillNodeTimer(node);
    int type = PlLWSL_GetSCHEDULETYPE(node.scd), status = PlLWSL_GetSCHEDULESTATUS(node.scd);
    if ((type == kScdOnce && (status == 3 || status == 4)) ||
        ((type == 2 || type == 3 || type == 4) && status == 7))
      PlLWSL_ScdDelete(node.scd);
  }
  d.timers.clear();
  d.nextTimer = kPollTimer + 1;
}

int ReloadAll() {
  FreeTimerList();
  int count = 0;
  UniqueKey key(PlLWSL_ScdOpenRegistry(KEY_READ));
  if (!key) return 0;
  std::list<DWORD> ids;
  DWORD index = 0;
  for (int id; (id = PlLWSL_GetNextScheduleID(key.get(), &index)) > 0;) ids.push_back(static_cast<DWORD>(id));
  for (DWORD id : ids) {
    int status = PlLWSL_GetSCHEDULESTATUS(id);
    if (status < 1 || status == 6 || status == 7) continue;
    if (PlLWSL_GetSCHEDULETYPE(id) == kScdOnce && status >= 5) PlLWSL_SetScdStatus(id, 6);
    DWORD box = 0;
    PlLWSL_GetScdDBID(id, &box);
    UniqueKey boxKey(PlLWSL_OpenRegistryKey_DB(box, KEY_READ));
    if (!boxKey) {
      PlLWSL_SetScdStatus(id, 6);
      continue;
    }
    if (ArmSchedule(id) != 0) {
      PlLWSL_SetScdStatus(id, 2);
      PlLWSL_SetScdWaitOrder(id, 0);
      ++count;
    }
  }
  return count;
}

void PurgeDeleted() {
  UniqueKey key(PlLWSL_ScdOpenRegistry(KEY_READ));
  if (!key) return;
  std::list<DWORD> ids;
  DWORD index = 0;
  for (int id; (id = PlLWSL_GetNextScheduleID(key.get(), &index)) > 0;) ids.push_back(static_cast<DWORD>(id));
  for (DWORD id : ids)
    if (PlLWSL_GetSCHEDULESTATUS(id) == 6) {
      RestoreBoxState(id);
      PlLWSL_ScdDelete(id);
    }
}

void DeleteTempEntries() {
  char temp[MAX_PATH] = {};
  if (PlLWSL_ReadPrefTempDir(temp, 1) != ERROR_SUCCESS || !temp[0]) return;
  auto entries = pel::win32::fs::ListFolder(temp);
  if (!entries) return;
  for (const auto& entry : *entries)
    if (entry.name.size() >= 3 && strncasecmp(entry.name.c_str(), "tmp", 3) == 0)
      RemoveTree(std::string(temp) + "/" + entry.name, temp);
}

LRESULT Command(WPARAM code, LPARAM lParam) {
  Daemon& d = State();
  DWORD scd = static_cast<DWORD>(lParam);
  switch (code) {
    case 2:
      PlLWSL_SetScdBaseDT(scd, -1);
      return ArmSchedule(scd) > 0 ? 1 : 0;
    case 3:
      PlLWSL_SetScdBaseDT(scd, -1);
      RestoreBoxState(scd);
      RemoveNode(scd);
      return ArmSchedule(scd) > 0 ? 1 : 0;
    case 4: {
      RestoreBoxState(scd);
      if (FindNode(scd) == d.timers.end()) return 0;
      PlLWSL_ScdDelete(scd);
      RemoveNode(scd);
      return 1;
    }
    case 5:
      return ReloadAll();
    case 6:
      return scd != 0 && Enqueue(scd) ? 1 : 0;
    case 7: {
      auto it = std::find(d.queue.begin(), d.queue.end(), scd);
      if (it == d.queue.end() || it == d.queue.begin() || std::prev(it) == d.queue.begin()) return 0;
      long pos = std::distance(d.queue.begin(), it);
      auto before = std::prev(it);
      std::iter_swap(before, it);
      PlLWSL_SetScdWaitOrder(scd, static_cast<int>(pos - 1));
      PlLWSL_SetScdWaitOrder(*it, static_cast<int>(pos));
      return 1;
    }
    case 8: {
      auto it = std::find(d.queue.begin(), d.queue.end(), scd);
      if (it == d.queue.end() || std::next(it) == d.queue.end()) return 0;
      long pos = std::distance(d.queue.begin(), it);
      auto after = std::next(it);
      std::iter_swap(it, after);
      PlLWSL_SetScdWaitOrder(*it, static_cast<int>(pos));
      PlLWSL_SetScdWaitOrder(scd, static_cast<int>(pos + 1));
      return 1;
    }
    case 9: {
      auto it = FindNode(scd);
      ScdRecord rec;
      int state = 0;
      if (PlLWSL_ScdLoadFromRegistry(scd, &rec) == 0)
        PlLWSL_GetDBstatus(static_cast<DWORD>(rec.Database), &state);
      bool has = it != d.timers.end();
      if (state != 14 && state != 15 && state != 16 && has) PlLWSL_SetScdBaseDT(scd, static_cast<PlTime32>(it->base));
      RestoreBoxState(scd);
      FinishNode(scd);
      return has ? 1 : 0;
    }
    case 10:
      return d.process && d.runScd == scd ? StopBuild(scd) : 0;
    case 11:
      d.notify = reinterpret_cast<HWND>(lParam);
      if (!d.notify) return 0;
      d.notifyOn = true;
      return 1;
    case 12:
      if (lParam == 1) d.shown = false;
      return d.busy;
    case 13:
      d.notify = nullptr;
      d.notifyOn = false;
      return 1;
  }
  return 0;
}

void ClearRun() {
  Daemon& d = State();
  d.process.reset();
  d.runScd = 0;
  d.runBox = 0;
  d.runKind = 0;
}

void PollTick() {
  Daemon& d = State();
  if (d.webStep) return;
  if (!d.process) {
    if (d.busy == 1) return;
    if (d.queue.empty()) return;
    DWORD head = d.queue.front();
    int r = StartBuild(head);
    if (r == 0 || r == -3) return;
    FinishSchedule(head, r);
    ClearRun();
    return;
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(d.process.get(), &code) || code == STILL_ACTIVE) return;
  FinishSchedule(d.runScd, 0);
  ReleaseLock();
  d.shown = false;
  CloseBusyNotice();
  ClearRun();
}

void LongTick() {
  for (TimerNode& node : State().timers) {
    if (node.timer) continue;
    PlTime32 base = PlLWSL_GetScdBaseDT(node.scd);
    node.base = base > 0 ? base - 60 : -1;
    PlLWSL_ScdLoadFromRegistry(node.scd, &node.rec);
    long long r = ComputeAndArm(node);
    if (r >= 0) PlLWSL_SetScdStatus(node.scd, 2);
    else if (r == -2 && node.rec.Type == kScdOnce) PlLWSL_MarkDeleteScd(node.scd);
  }
}

void Shutdown() {
  Daemon& d = State();
  FreeTimerList();
  d.queue.clear();
  PurgeDeleted();
  DeleteTempEntries();
  // A builder that still runs keeps its box: it goes on without the daemon.
  DWORD code = 0;
  DWORD running = d.process && GetExitCodeProcess(d.process.get(), &code) && code == STILL_ACTIVE ? d.runBox : 0;
  ReleaseLock();
  ResetBoxStates(running);
  PostQuitMessage(0);
}

}  // namespace

Daemon& State() {
  static Daemon daemon;
  return daemon;
}

void Renumber() {
  Daemon& d = State();
  int n = d.busy == 2 ? 1 : 0;
  for (DWORD scd : d.queue) PlLWSL_SetScdWaitOrder(scd, n++);
}

void MarkBoxQueued(DWORD scd, int state) {
  ScdRecord rec;
  if (PlLWSL_ScdLoadFromRegistry(scd, &rec) != 0) return;
  DWORD box = static_cast<DWORD>(rec.Database);
  if (state < 0 && PlLWSL_GetDBstatus(box, &state) != 0) return;
  if (state == 0 || state == 2 || state == 4 || state == 6 || state == 14 || state == 15 || state == 16) return;
  int next = state;
  switch (rec.ExecKind) {
    case 1: next = 14; break;
    case 2: next = state == 1 ? 14 : 15; break;
    case 3: next = state == 1 ? 14 : 16; break;
    default: return;
  }
  PlLWSL_SetDBStatusPrev(box, state);
  PlLWSL_SetDBStatus(box, next);
}

bool Enqueue(DWORD scd) {
  Daemon& d = State();
  if (std::find(d.queue.begin(), d.queue.end(), scd) != d.queue.end()) return true;
  try {
    d.queue.push_back(scd);
  } catch (const std::bad_alloc&) {
    return false;
  }
  PlLWSL_SetScdWaitOrder(scd, static_cast<int>(d.queue.size()) - 1);
  if (d.notifyOn) d.shown = false;
  PlLWSL_SetScdStatus(scd, 3);
  MarkBoxQueued(scd, -1);
  Renumber();
  return true;
}

void Dequeue(DWORD scd) {
  Daemon& d = State();
  auto it = std::find(d.queue.begin(), d.queue.end(), scd);
  if (it == d.queue.end()) return;
  d.queue.erase(it);
  Renumber();
}

void FinishNode(DWORD scd) {
  int type = PlLWSL_GetSCHEDULETYPE(scd), status = PlLWSL_GetSCHEDULESTATUS(scd);
  if (type == kScdOnce || ((type == 2 || type == 3 || type == 4) && status == 7)) {
    PlLWSL_ScdDelete(scd);
    RemoveNode(scd);
    return;
  }
  if (type == 2 || type == 3 || type == 4) {
    Dequeue(scd);
    auto it = FindNode(scd);
    if (it == State().timers.end()) return;
    KillNodeTimer(*it);
    PlLWSL_ScdLoadFromRegistry(scd, &it->rec);
    ComputeAndArm(*it);
    PlLWSL_SetScdStatus(scd, 2);
  }
}

int ArmSchedule(DWORD scd) {
  Daemon& d = State();
  TimerNode node;
  node.scd = scd;
  if (PlLWSL_ScdLoadFromRegistry(scd, &node.rec) != 0) return 0;
  node.base = PlLWSL_GetScdBaseDT(scd);
  d.timers.push_back(node);
  TimerNode& n = d.timers.back();
  switch (n.rec.Status) {
    case 1:
    case 2: {
      long long r = ComputeAndArm(n);
      if (r >= 0) {
        PlLWSL_SetScdStatus(scd, 2);
        return static_cast<int>(r);
      }
      if (r == -2 && n.rec.Type == kScdOnce) {
        PlLWSL_SetScdStatus(scd, 7);
        FinishNode(scd);
      }
      return 0;
    }
    case 3: case 4: case 5: case 8: case 9:
      if (n.rec.Type == kScdOnce) PlLWSL_SetScdStatus(scd, 7);
      FinishNode(scd);
      return 0;
    default:
      FinishNode(scd);
      return 0;
  }
}

void ShowBusyNotice() {
  Daemon& d = State();
  if (!d.notifyOn || d.shown) return;
  if (!d.notify || !IsWindow(d.notify)) d.notify = FindWindowA("LWSDMGR", nullptr);
  if (!d.notify) {
    d.notifyOn = false;
    d.shown = false;
    CloseBusyNotice();
    return;
  }
  if (d.sink && d.sink->Show(d.notify)) d.shown = true;
}

void CloseBusyNotice() {
  if (State().sink) State().sink->Close();
}

void ResetBoxStates(DWORD spare) {
  UniqueKey key(PlLWSL_DBOpenRegistry(KEY_READ));
  if (!key) return;
  std::list<DWORD> boxes;
  DWORD index = 0, id = 0;
  while (PlLWSL_GetNextDBID(key.get(), &index, &id) == 0) boxes.push_back(id);
  for (DWORD box : boxes) {
    if (box == spare) continue;
    int state = 0, prev = 0;
    if (PlLWSL_GetDBstatus(box, &state) != 0) continue;
    if (state == 2 || state == 4 || state == 6) {
      // A detached builder may still be running on it: its lock says so.
      if (PlLWSL_IsLockedDB(box)) continue;
      char path[MAX_PATH] = {};
      PlLWSL_GetDBPath(box, path);
      std::string oft = path;
      for (char& c : oft)
        if (c == '\\') c = '/';
      if (!oft.empty() && oft.back() != '/') oft += '/';
      DeleteFileA((oft + "source.oft").c_str());
      PlLWSL_SetDBStatus(box, state / 2 + 7);  // 2, 4, 6 -> 8, 9, 10
    } else if (state == 14 || state == 15 || state == 16) {
      PlLWSL_GetDBstatusPrev(box, &prev);
      if (prev != 0) PlLWSL_SetDBStatus(box, prev);
      PlLWSL_SetDBStatusPrev(box, 0);
    }
  }
}

bool RemoveTree(const std::string& path, const std::string& root) {
  // The scheduler's own work: removed whatever holds it, links themselves, never what they
  // point at.
  pel::win32::fs::TreeRules rules;
  rules.windowsDeletes = false;
  return pel::win32::fs::RemoveTree(path, root, rules);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Daemon& d = State();
  if (msg == kSchedulerCommand || (msg == WM_TIMER && wParam != kCollectorTimer && wParam != 0)) {
    if (After2037()) {
      SendMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    }
  }
  if (msg == kSchedulerCommand) return Command(wParam, lParam);
  if (d.spire && msg == d.spire) return wParam == 3 ? 1 : 0;
  switch (msg) {
    case WM_TIMER:
      if (wParam == kCollectorTimer) {
        CollectorTick();
        return 0;
      }
      if (wParam == 0) break;
      if (wParam == kPollTimer) {
        PollTick();
        return 0;
      }
      if (wParam == kLongTimer) {
        LongTick();
        return 0;
      }
      KillTimer(hwnd, wParam);
      for (TimerNode& node : d.timers)
        if (node.timer == wParam) {
          Enqueue(node.scd);
          break;
        }
      return 0;
    case WM_DESTROY:
      Shutdown();
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int Run(NoticeSink* sink) {
  // One scheduler a state root: a second start ends, saying so.
  if (After2037()) {
    std::fputs("boxclock: the clock is past 2037, the last year a schedule can hold: nothing is run\n", stderr);
    return 0;
  }
  if (FindWindowA(kClassName, kWindowTitle)) {
    std::fputs("boxclock: the scheduler of this state root is running already\n", stderr);
    return 0;
  }
  Daemon& d = State();
  d.sink = sink;
  d.busy = 0;
  d.shown = false;
  d.notifyOn = true;
  d.notify = nullptr;
  d.nt = PlLWSL_GetPlatformID() == 2;
  PlLWSL_SetRegSubkey_VADUDI("SOFTWARE\\Pellucrane\\boxclock");
  PlLWSL_SetRegSubkey_LWSMGR("\\boxkeeper");
  ResetBoxStates();
  d.timers.clear();
  d.queue.clear();
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WindowProc;
  wc.lpszClassName = kClassName;
  if (!RegisterClassA(&wc)) return 1;
  d.hwnd = CreateWindowExA(WS_EX_NOACTIVATE, kClassName, kWindowTitle, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           nullptr, nullptr);
  if (!d.hwnd) return 1;
  SetWindowPos(d.hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetTimer(d.hwnd, kLongTimer, kLongTimerMs, nullptr);
  SetTimer(d.hwnd, kPollTimer, 1000, nullptr);
  ReloadAll();
  d.spire = RegisterWindowMessageA("WM_SPIREPROCESS");
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace boxclock
